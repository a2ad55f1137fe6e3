/*
 * Runs the spoken-command engine over tables of sentences in eight languages and checks the rule
 * tables it works from. A lookup by language code yields a rule table, which the engine then uses
 * to turn spoken marks into punctuation or line breaks, or to drop filler words. The literal-use
 * check, tested on its own with single words, decides whether a word such as “Punkt” is meant as a
 * word. The last test pins the table sizes and the order of the supported codes.
 */
#include "LocalInference/SpokenCommandEngine.h"
#include "LocalInference/SpokenCommandRules.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

// One sentence with the code that selects its rules and the exact result, spaces and line breaks
// included.
struct CommandCase {
    const char* language;
    QString input;
    QString expected;
};

// Neighbouring words decide whether a command is carried out. An article before it (“der Punkt”),
// a number after it (“Punkt drei”) or an adjective chain leading up to it (“ein wirklich wichtiger
// Punkt”) leaves the text as it is. “Die Farbe Punkt” does become “Die Farbe. ”: “Farbe” ends like
// an adjective, but German chains accept lowercase words only.
TEST(SpokenCommandEngine, ReplacesCommandsAndLeavesWordsAlone)
{
    // Spacing is part of the expected text. A sentence mark leaves a space behind it even at the
    // end, so “Punkt” alone gives “. ”, while a comma between digits takes none: “3 Komma 5” gives
    // “3,5”. A spoken mark replaces a comma already written before it (“Hallo, Punkt” gives
    // “Hallo. ”), but two spoken marks are both kept. Line breaks swallow the spaces around them
    // and add up when repeated. French puts a space before “?” and “;”. A private-use character in
    // the input is removed.
    const std::vector<CommandCase> cases = {
        {"de", "Das ist gut Komma wirklich", "Das ist gut, wirklich"},
        {"de", "Hallo Komma wie geht's Fragezeichen", "Hallo, wie geht's? "},
        {"de", "Hallo, Punkt", "Hallo. "},
        {"de", "Hallo Komma Punkt", "Hallo,. "},
        {"de", "der Punkt ist wichtig", "der Punkt ist wichtig"},
        {"de", "Punkt 3", "Punkt 3"},
        {"de", "Punkt drei", "Punkt drei"},
        {"de", "Komma ist", "Komma ist"},
        {"de", "3 Komma 5", "3,5"},
        {"de", "Punkt", ". "},
        {"de", "Absatz vorlesen bitte", "Absatz vorlesen bitte"},
        {"de", "Erste Zeile neue Zeile zweite Zeile", "Erste Zeile\nzweite Zeile"},
        {"de", "Hallo neue Zeile neue Zeile Welt", "Hallo\n\nWelt"},
        {"de", "Hallo neue Zeile    neue Zeile Welt", "Hallo\n\nWelt"},
        {"de", "Achtung Doppelpunkt", "Achtung: "},
        {"de", "Achtung Doppel-Punkt", "Achtung: "},
        {"de", "Achtung Doppel Punkt", "Achtung: "},
        {"de", "ein wirklich wichtiger Punkt", "ein wirklich wichtiger Punkt"},
        {"de", "Die Farbe Punkt", "Die Farbe. "},
        {"de", "Kommas und Punktzahl", "Kommas und Punktzahl"},
        {"de", "Ende neuer Absatz Anfang", "Ende\n\nAnfang"},
        {"de", "Ende Absatzumbruch Anfang", "Ende\n\nAnfang"},
        {"de", "Ende Absatz Anfang", "Ende\n\nAnfang"},
        {"de", "Text\u00A0, Komma und mehr", "Text, und mehr"},
        {"de", QString::fromUtf16(u"Text\uE000 ohne Befehl"), "Text ohne Befehl"},
        {"en", "colon cancer", "colon cancer"},
        {"en", "I saw the comma", "I saw the comma"},
        {"en", "It ends here period", "It ends here period"},
        {"en", "It ends here full stop", "It ends here. "},
        {"en", "alpha new line beta next line gamma line break delta", "alpha\nbeta\ngamma\ndelta"},
        {"en", "Really question mark", "Really? "},
        {"fr", QString::fromUtf8("Ça va point d'interrogation"), QString::fromUtf8("Ça va ? ")},
        {"fr", "oui virgule non", "oui, non"},
        {"fr", "oui point-virgule non", "oui ; non"},
        {"fr", "le point d'ancrage", "le point d'ancrage"},
        {"fr", "voici point d'ancrage", "voici point d'ancrage"},
        {"fr", QString::fromUtf8("fin point à la ligne début"), QString::fromUtf8("fin.\ndébut")},
        {"es", QString::fromUtf8("hola coma qué tal"), QString::fromUtf8("hola, qué tal")},
        {"es", "3 coma 5", "3,5"},
        {"es", "adiós punto y aparte nuevo", QString::fromUtf8("adiós.\n\nnuevo")},
        {"it", "ciao virgola come stai punto interrogativo", "ciao, come stai? "},
        {"it", "il punto è chiaro", QString::fromUtf8("il punto è chiaro")},
        {"pt", QString::fromUtf8("olá vírgula tudo bem ponto de interrogação"), QString::fromUtf8("olá, tudo bem? ")},
        {"nl", "het vraagteken", "het? "},
        {"nl", "het punt", "het punt"},
        {"nl", "een heel lange punt", "een heel lange punt"},
        {"nl", "klaar punt", "klaar. "},
        {"pl", "dobrze przecinek dziękuję kropka", QString::fromUtf8("dobrze, dziękuję. ")},
        {"pl", "ta kropka", "ta kropka"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(QString("%1: %2").arg(c.language, c.input).toStdString());
        const SpokenCommandRules* rules = SpokenCommandRules::forLanguage(QString(c.language));
        // An unknown code gives a null pointer, so the test has to stop here before the rules are
        // dereferenced.
        ASSERT_NE(rules, nullptr);
        EXPECT_EQ(SpokenCommandEngine::apply(c.input, *rules), c.expected);
    }
}

TEST(SpokenCommandEngine, RemovesFillersAsWholeWordsOnly)
{
    const std::vector<CommandCase> cases = {
        {"de", QString::fromUtf8("ähm, ich denke"), "ich denke"},
        {"de", "Also, ich denke", "ich denke"},
        {"de", "Ich denke also, dass", "Ich denke also, dass"},
        {"en", "um I think uh. yes", "I think yes"},
        {"en", "my umbrella", "my umbrella"},
        {"fr", "euhhh je pense", "je pense"},
        {"pl", "yyy dobrze", "dobrze"},
        {"pl", "yy dobrze", "yy dobrze"},
        {"pl", "dobry wieczór", QString::fromUtf8("dobry wieczór")},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(QString("%1: %2").arg(c.language, c.input).toStdString());
        EXPECT_EQ(SpokenCommandEngine::removeFillers(c.input, *SpokenCommandRules::forLanguage(QString(c.language))),
                  c.expected);
    }
}

TEST(SpokenCommandEngine, LiteralUseComparesNormalisedWords)
{
    const SpokenCommandRules& dutch = SpokenCommandRules::dutch();
    const SpokenCommandRules& french = SpokenCommandRules::french();
    // The arguments are the words before the command, the word after it, the rules, and the words
    // this command tolerates before it. “Het” matches the lowercase list entry.
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({"Het"}, std::nullopt, dutch, {}));
    // The tolerated list wins over the blocked one. This is how “het vraagteken” becomes a
    // question mark while “het punt” stays a noun.
    EXPECT_FALSE(SpokenCommandEngine::isLiteralUse({"het"}, std::nullopt, dutch, {"het"}));
    // A number behind the command is enough even with nothing before it. It may be a number word
    // or digits of another script, as in the next check.
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({}, "twee", dutch, {}));
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({}, QString::fromUtf8("٤٢"), dutch, {}));
    EXPECT_FALSE(SpokenCommandEngine::isLiteralUse({}, "verder", dutch, {}));
    // Elided forms block with the typographic apostrophe as well as the straight one, but “l’”
    // with no word attached does not.
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({QString::fromUtf8("l’autre")}, std::nullopt, french, {}));
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({QString::fromUtf8("jusqu'au")}, std::nullopt, french, {}));
    EXPECT_FALSE(SpokenCommandEngine::isLiteralUse({QString::fromUtf8("l’")}, std::nullopt, french, {}));
    // “voici” does not block; the elided start of the following word does, whatever its case or
    // apostrophe.
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({"voici"}, QString::fromUtf8("D’ancrage"), french, {}));
    EXPECT_TRUE(SpokenCommandEngine::isLiteralUse({"voici"}, QString::fromUtf8("l’important"), french, {}));
}

TEST(SpokenCommandRules, LookupTakesBareCodesInAnyCase)
{
    // Comparing addresses shows that the lookup hands out the one shared table and not an equal
    // copy.
    EXPECT_EQ(SpokenCommandRules::forLanguage(QString("DE")), &SpokenCommandRules::german());
    EXPECT_EQ(SpokenCommandRules::forLanguage(QString("de-DE")), nullptr);
    EXPECT_EQ(SpokenCommandRules::forLanguage(QString("ja")), nullptr);
    EXPECT_EQ(SpokenCommandRules::forLanguage(QString("")), nullptr);
    EXPECT_EQ(SpokenCommandRules::forLanguage(std::nullopt), nullptr);
}

// The expected sizes of one rule table. The table is held by reference, so its address can be
// compared with the one the lookup returns.
struct TableCounts {
    const char* code;
    const SpokenCommandRules& rules;
    int commands, blockedBefore, blockedAfter, prefixes, numberWords, endings, adverbs, fillers, allowed;
    bool lowercaseChain;
};

// The lists were copied by hand; a slip (a lost, doubled or merged word) changes a count.
TEST(SpokenCommandRules, EveryTableHasItsListedSizes)
{
    // The numbers stand in the order of the struct's fields, and the rows in the order of the
    // supported codes. Zeros count too: elision prefixes exist for French and Italian alone,
    // adjective endings for German and Dutch.
    const std::vector<TableCounts> tables = {
        {"de", SpokenCommandRules::german(), 9, 104, 54, 0, 12, 5, 12, 2, 0, true},
        {"en", SpokenCommandRules::english(), 8, 47, 42, 0, 10, 0, 0, 1, 0, false},
        {"fr", SpokenCommandRules::french(), 9, 83, 42, 6, 11, 0, 0, 1, 0, false},
        {"es", SpokenCommandRules::spanish(), 10, 67, 29, 0, 11, 0, 0, 1, 0, false},
        {"it", SpokenCommandRules::italian(), 9, 80, 24, 6, 11, 0, 0, 1, 0, false},
        {"pt", SpokenCommandRules::portuguese(), 9, 70, 24, 0, 12, 0, 0, 1, 0, false},
        {"nl", SpokenCommandRules::dutch(), 9, 51, 22, 0, 10, 1, 7, 1, 2, false},
        {"pl", SpokenCommandRules::polish(), 9, 67, 28, 0, 12, 0, 0, 1, 0, false},
    };
    // The loop uses one index for both lists, so they must be equally long before it starts.
    ASSERT_EQ(SpokenCommandRules::supportedLanguageCodes().size(), static_cast<qsizetype>(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        const TableCounts& t = tables[i];
        SCOPED_TRACE(t.code);
        EXPECT_EQ(SpokenCommandRules::supportedLanguageCodes()[static_cast<qsizetype>(i)], t.code);
        EXPECT_EQ(SpokenCommandRules::forLanguage(QString(t.code)), &t.rules);
        EXPECT_EQ(static_cast<int>(t.rules.commands.size()), t.commands);
        EXPECT_EQ(t.rules.blockedBefore.size(), t.blockedBefore);
        EXPECT_EQ(t.rules.blockedAfter.size(), t.blockedAfter);
        EXPECT_EQ(t.rules.blockedAfterPrefixes.size(), t.prefixes);
        EXPECT_EQ(t.rules.numberWords.size(), t.numberWords);
        EXPECT_EQ(t.rules.adjectiveEndings.size(), t.endings);
        EXPECT_EQ(t.rules.adjectiveChainAdverbs.size(), t.adverbs);
        EXPECT_EQ(t.rules.fillerPatterns.size(), t.fillers);
        EXPECT_EQ(t.rules.allowedBeforeByCommand.size(), t.allowed);
        EXPECT_EQ(t.rules.adjectiveChainRequiresLowercase, t.lowercaseChain);
        // A command with an empty replacement would delete the spoken words and put nothing in
        // their place.
        for (const SpokenCommandRules::Command& command : t.rules.commands)
            EXPECT_FALSE(command.replacement.isEmpty()) << command.pattern.toStdString();
    }
}

} // namespace
