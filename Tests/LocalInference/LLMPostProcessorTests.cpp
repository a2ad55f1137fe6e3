/*
 * Feeds dictated text through LLMPostProcessor::process and compares the cleaned result character
 * by character. Most tests are tables of language, input and expected text that the fixture's
 * expectCleaned runs through one processor. An expected string is the result of the whole chain,
 * so a row about brackets or spacing also shows the capital that a later rule put at the start.
 * The remaining tests call the Spanish mark helper directly, check what is logged, or let long
 * texts run through the patterns.
 */
#include "Base/UserDefaults.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

// Without a language the spacing repairs and capitals still apply, as the rows with nullopt show;
// spoken symbol words depend on the language given.
struct CleanupCase {
    std::optional<QString> language;
    QString input;
    QString expected;
};

class LLMPostProcessorTest : public testing::Test {
protected:
    LLMPostProcessorTest() { defaults.setStringList(SettingsKeys::personalDictionary, {}); }

    // The trace names the language and input of a failing row, and EXPECT_EQ lets the rows after
    // it run too.
    void expectCleaned(const std::vector<CleanupCase>& cases, const std::optional<QString>& preset = std::nullopt)
    {
        for (const CleanupCase& c : cases) {
            SCOPED_TRACE(QString("%1: %2").arg(c.language.value_or("none"), c.input).toStdString());
            EXPECT_EQ(processor.process(c.input, preset, c.language), c.expected);
        }
    }

    // Declaration order matters: dictionary is built from defaults and processor from dictionary,
    // so each has to stand above the member that uses it.
    InMemoryLogStore log;
    UserDefaults defaults;
    PersonalDictionaryInjector dictionary{defaults};
    LLMPostProcessor processor{dictionary};
};

TEST_F(LLMPostProcessorTest, BlankInputGivesAnEmptyTextAndNoLog)
{
    // Text of nothing but white space returns before the formal_email rule could add its full stop
    // to it.
    EXPECT_EQ(processor.process(" \n\t ", "formal_email", "de"), "");
    EXPECT_TRUE(log.messages("LLMPostProcessor").isEmpty());

    // This run shows that messages do reach the store, so the empty list above really means
    // silence. Preset and language are masked as well as the text, even when both are absent.
    processor.process("ok", std::nullopt, std::nullopt);
    EXPECT_EQ(log.messages("LLMPostProcessor"),
              QStringList{"Post-Processing (<private>, <private>) abgeschlossen: '<private>'"});
    EXPECT_EQ(log.entries().back().level, LogLevel::debug);
}

TEST_F(LLMPostProcessorTest, SymbolWordsByLanguage)
{
    // The euro sign needs a digit in front, so "zehn euro" keeps its word, and it keeps the space
    // that the percent sign loses. A lone "anführungszeichen" alternately opens and closes, while
    // the forms with "auf" and "zu" say which one is meant. Words of another language stay:
    // "percent" changes under en but not under de or sv.
    expectCleaned({
        {"de", "zehn euro", "Zehn euro"},
        {"de", "10 euro", QString::fromUtf8("10 €")},
        {"de", "10 dollar", "10 $"},
        {"de", "5 plus 3", "5 + 3"},
        {"de", "3 prozent", "3%"},
        {"de", "siehe klammer auf test klammer zu", "Siehe (test)"},
        {"de", QString::fromUtf8("er sagte anführungszeichen hallo anführungszeichen"),
         QString::fromUtf8("Er sagte „hallo“")},
        {"de",
         QString::fromUtf8("anführungszeichen auf a anführungszeichen zu und anführungszeichen b anführungszeichen"),
         QString::fromUtf8("„A“ und „b“")},
        {"de", "pfad a backslash b schrägstrich c", QString::fromUtf8("Pfad a\\b/c")},
        {"de", "x ist gleich y", "X = y"},
        {"de", "liste spiegelstrich eins", QString::fromUtf8("Liste\n• Eins")},
        {"de", "50 percent", "50 percent"},
        {"en", "see open paren x close paren", "See (x)"},
        {"en", "50 percent", "50%"},
        {"en", "he said open quote hi end quote", QString::fromUtf8("He said “hi”")},
        {"en", "10 euro", "10 euro"},
        {"sv", "50 percent", "50 percent"},
    });
}

// Listed in order, "klammer auf" would be consumed inside «eckige klammer auf» first.
TEST_F(LLMPostProcessorTest, GermanSquareAndCurlyBracketsWinOverRoundOnes)
{
    // The word "runde" belongs to the command; if just "klammer auf" matched, the last row would
    // keep it and read "A runde (x)".
    expectCleaned({
        {"de", "eckige klammer auf x eckige klammer zu", "[x]"},
        {"de", "geschweifte klammer auf x geschweifte klammer zu", "{x}"},
        {"de", "a runde klammer auf x runde klammer zu", "A (x)"},
    });
}

TEST_F(LLMPostProcessorTest, PunctuationAndSpacingRepairs)
{
    // A comma between digits stays untouched, so "3,5" survives. In a run of marks the first one
    // wins: "Ja.,; gut" becomes "Ja. gut", and the remaining full stop then gives "Gut" its
    // capital. Marks at the start of a line are dropped. French keeps the space before ? ! ; and :
    // but loses it before a comma.
    expectCleaned({
        {std::nullopt, "Hallo ,wie geht's ?Gut.", "Hallo, wie geht's? Gut."},
        {std::nullopt, "Wait...", "Wait."},
        {std::nullopt, "Wow!!! Really??", "Wow! Really?"},
        {std::nullopt, "3,5 Liter", "3,5 Liter"},
        {std::nullopt, "U.S.A", "U. S. A"},
        {std::nullopt, "Ja.,; gut", "Ja. Gut"},
        {std::nullopt, ", erste\n; zweite", "Erste\nZweite"},
        {std::nullopt, "a  \t b  \n   c", "A b\nC"},
        {"fr", QString::fromUtf8("Bonjour , ça va ?"), QString::fromUtf8("Bonjour, ça va ?")},
        {"fr", QString::fromUtf8("Oui ; non : peut-être !"), QString::fromUtf8("Oui ; non : peut-être !")},
        {"sv", "hej ,du", "Hej, du"},
    });
}

TEST_F(LLMPostProcessorTest, CapitalisesSentencesLinesAndBulletsInTheLanguagesLocale)
{
    // In "ende.weiter" no space follows the point, so no new sentence starts there. An opening
    // quote after a sentence end is passed over to reach the letter, but "ja!“ dann" stays small
    // because a closing quote follows the mark. Each ß grows into SS, taking "ßa. ßb. ßc" from 10
    // to 13 characters, so positions found beforehand would miss the later sentences. Turkish
    // needs its dotted capital İ.
    expectCleaned({
        {std::nullopt, QString::fromUtf8("hallo. wie geht's?\n• punkt eins"),
         QString::fromUtf8("Hallo. Wie geht's?\n• Punkt eins")},
        {std::nullopt, "ende.weiter", "Ende.weiter"},
        {std::nullopt, QString::fromUtf8("er rief: „ja!“ dann (leise) «nein»"),
         QString::fromUtf8("Er rief: „ja!“ dann (leise) «nein»")},
        {std::nullopt, QString::fromUtf8("ok. „schön“ und (klein)"), QString::fromUtf8("Ok. „Schön“ und (klein)")},
        {"de", QString::fromUtf8("ßa. ßb. ßc"), QString::fromUtf8("SSa. SSb. SSc")},
        {"tr", "istanbul. izmir", QString::fromUtf8("İstanbul. İzmir")},
        {std::nullopt, "istanbul", "Istanbul"},
    });
}

TEST_F(LLMPostProcessorTest, SpanishInvertedMarks)
{
    // These pairs go straight to the static helper, which leaves letter case and leading spaces
    // alone. A sentence that already opens with ¿ gets no second mark, and a lone "?" has no text
    // to open.
    const std::vector<std::pair<QString, QString>> marks = {
        {QString::fromUtf8("qué hora es?"), QString::fromUtf8("¿qué hora es?")},
        {QString::fromUtf8("hola. cómo estás?"), QString::fromUtf8("hola. ¿cómo estás?")},
        {QString::fromUtf8("  vale! sí?\nno!"), QString::fromUtf8("  ¡vale! ¿sí?\n¡no!")},
        {QString::fromUtf8("¿ya lo sabes?"), QString::fromUtf8("¿ya lo sabes?")},
        {"?", "?"},
        {"a?", QString::fromUtf8("¿a?")},
        {"sin marca", "sin marca"},
    };
    for (const auto& [input, expected] : marks)
        EXPECT_EQ(LLMPostProcessor::addSpanishInvertedMarks(input), expected);

    // Through process the capital has to land on the letter behind the inverted mark: "¿Qué", not
    // "¿qué". Italian gets no such mark.
    expectCleaned({
        {"es", QString::fromUtf8("qué hora es?"), QString::fromUtf8("¿Qué hora es?")},
        {"es", QString::fromUtf8("hola. cómo estás?"), QString::fromUtf8("Hola. ¿Cómo estás?")},
        {"it", "come stai?", "Come stai?"},
    });
}

TEST_F(LLMPostProcessorTest, CommandsSymbolsAndFillersWorkTogether)
{
    // The language code matches in any case. In the first row the filler goes together with its
    // comma, "Komma" and "Punkt" become marks that close up to the word before, and "das" then
    // gets the capital. With no text behind it, the closing "neue zeile" stays as words.
    expectCleaned({
        {"DE", QString::fromUtf8("ähm, das ist gut Komma wirklich Punkt"), "Das ist gut, wirklich."},
        {"de", "Erste Zeile neue Zeile zweite Zeile", "Erste Zeile\nZweite Zeile"},
        {"de", "erste zeile neue zeile", "Erste zeile neue zeile"},
        {"en", "um so open paren like this close paren full stop", "So (like this)."},
        {"ja", "punkt komma", "Punkt komma"},
    });
}

TEST_F(LLMPostProcessorTest, FormalEmailEndsWithAFullStopUnlessPunctuationEndsIt)
{
    // The last character decides. Percent, @, a bracket and a quote count as punctuation, whereas
    // € and + are symbols and still get a full stop. "Danke Punkt" already ends in one by then, so
    // none is added. Chinese, Japanese and Cantonese take the ideographic 。 instead.
    expectCleaned(
        {
            {"de", QString::fromUtf8("Mit freundlichen Grüßen"), QString::fromUtf8("Mit freundlichen Grüßen.")},
            {"de", "Danke Punkt", "Danke."},
            {"zh", QString::fromUtf8("谢谢"), QString::fromUtf8("谢谢。")},
            {"JA", QString::fromUtf8("ありがとう"), QString::fromUtf8("ありがとう。")},
            {"yue", QString::fromUtf8("多謝"), QString::fromUtf8("多謝。")},
            {std::nullopt, "Thanks", "Thanks."},
            {std::nullopt, "Done!", "Done!"},
            {std::nullopt, "Really?", "Really?"},
            {std::nullopt, "(OK)", "(OK)"},
            {"de", QString::fromUtf8("„OK“"), QString::fromUtf8("„OK“")},
            {std::nullopt, "50%", "50%"},
            {std::nullopt, "Mail@", "Mail@"},
            {std::nullopt, QString::fromUtf8("10 €"), QString::fromUtf8("10 €.")},
            {std::nullopt, "1+", "1+."},
        },
        "formal_email");

    // Unlike the language code, the preset name is compared with its case, so "Formal_Email" adds
    // nothing.
    for (const std::optional<QString>& preset :
         {std::optional<QString>(), std::optional<QString>("standard"), std::optional<QString>("casual_chat"),
          std::optional<QString>("Formal_Email")})
        expectCleaned({{std::nullopt, "Thanks", "Thanks"}}, preset);
}

TEST_F(LLMPostProcessorTest, ProductNameAndDictionarySpellings)
{
    // Added after the processor was built, so it has to see later changes to the shared
    // dictionary. "C$1" and "whisper.cpp" hold characters with a meaning in patterns and
    // replacements; they must be taken literally, or "whisperxcpp" would match too.
    dictionary.add("macOS");
    dictionary.add("C$1");
    dictionary.add("Ellowmarch");
    dictionary.add("Apple Silicon");
    dictionary.add("whisper.cpp");
    expectCleaned({
        {"en", "macos is great", "macOS is great"},
        {"en", "macosx stays", "Macosx stays"},
        {"en", "my apple silicon mac runs whisper.cpp, not whisperxcpp",
         "My Apple Silicon mac runs whisper.cpp, not whisperxcpp"},
        {"en", "i use c$1 daily", "I use C$1 daily"},
        {"de", "hallo Ellowmarch wie geht es", "Hallo Ellowmarch, wie geht es"},
        {"de", "hallo ellowmarch Wie geht es", "Hallo Ellowmarch Wie geht es"},
        {"de", "ello march ist toll", "Ellowmarch ist toll"},
        {"de", "ich mag ellows, mark", "Ich mag Ellowmarch"},
        {"en", "hey illow-merch what's up", "Hey Ellowmarch, what's up"},
        {"en", "the yellow mark", "The yellow mark"},
        {"de", "hallo ellowmarch, martschiert", "Hallo Ellowmarchiert"},
    });
}

// Patterns give up after work proportional to the text; the rules of every language stay far
// within that on an hour of dictation full of spoken commands.
TEST_F(LLMPostProcessorTest, AnHourOfDictationStaysWithinThePatternsWorkBudget)
{
    const std::vector<std::pair<QString, QString>> sentences{
        {"de", QString::fromUtf8("äh also neue zeile klammer auf siehe punkt eins klammer zu komma 5 prozent und "
                                 "anführungszeichen hallo anführungszeichen fragezeichen ")},
        {"en", "um so new line open quote hello close quote comma 10 percent period "},
        {"fr", QString::fromUtf8("euh alors nouvelle ligne virgule ouvrez les guillemets bonjour point ")},
        {"pl", QString::fromUtf8("yyy nowa linia przecinek kropka ")},
    };
    // The repeat count rounds down, so each text stays just below 120000 characters. The cleaned
    // text is ignored; a message under "Regex" is the sign that a pattern gave up. The log isn't
    // cleared between languages, so the first failing trace names the culprit.
    for (const auto& [language, sentence] : sentences) {
        SCOPED_TRACE(language.toStdString());
        processor.process(sentence.repeated(120000 / sentence.size()), std::nullopt, language);
        EXPECT_TRUE(log.messages("Regex").isEmpty());
    }
}

} // namespace
