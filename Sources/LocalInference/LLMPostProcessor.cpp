#include "LocalInference/LLMPostProcessor.h"

#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/RegexCache.h"
#include "LocalInference/SpokenCommandEngine.h"
#include "LocalInference/SpokenCommandRules.h"
#include "Base/Regex.h"
#include "Base/Text.h"

#include <QTextBoundaryFinder>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

using TextRule = LLMPostProcessor::TextRule;

const QString productName = QStringLiteral("Ellowmarch");

// The square and curly brackets come before the round ones: "klammer auf" is part of
// "eckige klammer auf" and would otherwise leave «eckige (».
const std::vector<TextRule>& germanSymbolReplacements()
{
    static const std::vector<TextRule> rules = {
        {R"((?i)(?<=\d)[ \t]*\beuro\b)", QString::fromUtf8(" €")},
        {R"((?i)(?<=\d)[ \t]*\bdollar\b)", " $"},
        {R"((?i)(?<=\d)[ \t]*\bprozent\b)", "%"},
        {R"((?i)\b(eckige klammer auf)\b[ \t]*)", "["},
        {R"((?i)[ \t]*\b(eckige klammer zu)\b)", "]"},
        {R"((?i)\b(geschweifte klammer auf)\b[ \t]*)", "{"},
        {R"((?i)[ \t]*\b(geschweifte klammer zu)\b)", "}"},
        {QString::fromUtf8(R"((?i)\b(klammer auf|runde klammer auf|öffnende klammer)\b[ \t]*)"), "("},
        {QString::fromUtf8(R"((?i)[ \t]*\b(klammer zu|runde klammer zu|schließende klammer)\b)"), ")"},
        {R"((?i)[ \t]*\bbindestrich\b[ \t]*)", "-"},
        {QString::fromUtf8(R"((?i)[ \t]*\b(spiegelstrich|aufzählungspunkt|bullet point)\b[ \t]*)"),
         QString::fromUtf8("\n• ")},
        {R"((?i)[ \t]*\bgedankenstrich\b[ \t]*)", QString::fromUtf8(" – ")},
        {R"((?i)[ \t]*\bunterstrich\b[ \t]*)", "_"},
        {R"((?i)[ \t]*\b(at-zeichen|klammeraffe)\b[ \t]*)", "@"},
        {R"((?i)[ \t]*\b(und-zeichen|et-zeichen|ampersand)\b[ \t]*)", " & "},
        {QString::fromUtf8(R"((?i)[ \t]*\b(schrägstrich|slash)\b[ \t]*)"), "/"},
        {R"((?i)[ \t]*\bbackslash\b[ \t]*)", R"(\\)"},
        {R"((?i)[ \t]*\b(gleichheitszeichen|ist gleich)\b[ \t]*)", " = "},
        {R"((?i)(?<=\d)[ \t]*\bplus\b[ \t]*(?=\d))", " + "},
    };
    return rules;
}

const std::vector<TextRule>& punctuationRules()
{
    static const std::vector<TextRule> rules = {
        {R"(([?!.])[ \t]*[,;:]+)", "$1"},
        {R"([,;:][ \t]*([?!.]))", "$1"},
        {R"((^|\n)[ \t]*[,;:]+[ \t]*)", "$1"},
        {R"((^|\n)[ \t]*[.?!]+[ \t]+)", "$1"},
        {R"(\.{2,})", "."},
        {R"(,{2,})", ","},
        {R"(!{2,})", "!"},
        {R"(\?{2,})", "?"},
    };
    return rules;
}

const std::vector<TextRule>& spacingRules()
{
    static const std::vector<TextRule> rules = {
        {R"((?<!\d)([,;])(?=\p{L}))", "$1 "},
        {R"(([.?!])(?=\p{Lu}))", "$1 "},
        {R"(\n[ \t]+)", "\n"},
        {R"([ \t]+\n)", "\n"},
        {R"([ \t]+)", " "},
    };
    return rules;
}

// How the recogniser mishears the product name: its two halves with a plural, a comma or
// a space between them, or the first half with a changed vowel.
const std::vector<QString>& productNamePatterns()
{
    static const std::vector<QString> patterns = {
        R"((?i)\b(?:ellow|ello|elow)s?,?[ -]?(?:march|marsh|marche|mark|marc|merch|mars)\b)",
        R"((?i)\b(?:illow|ellaw|ellew)[ -]?(?:march|marsh|mark|merch)\b)",
    };
    return patterns;
}

const QString greetingPattern = QStringLiteral(
    R"(\b((?i:hallo|hi|hey|hello|guten tag|moin))[ \t]+(?i:ellowmarch)[ \t]+(?=\p{Ll}))");
const QString capitalisationPattern = QString::fromUtf8(R"((^|\n|[.?!][ \t]+|•[ \t]*)([¿¡"“„«(]*)(\p{Ll}))");

QString applyRules(QString text, const std::vector<TextRule>& rules)
{
    for (const TextRule& rule : rules)
        text = RegexCache::compiled(rule.pattern).replaceAll(text, rule.replacement);
    return text;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpaceOrLineBreak(const QString& character)
{
    const char32_t first = character.toUcs4().front();
    return first == u' ' || first == u'\t' || isLineBreak(first);
}

QStringList graphemes(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        result << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return result;
}

// Puts the inverted mark before the segment's first visible character, when the question
// or exclamation from there on is at least two characters long.
QString withInvertedMark(const QStringList& segment, const QString& mark)
{
    QString text = segment.join(QString());
    if (text.contains(mark))
        return text;
    qsizetype first = 0;
    qsizetype offset = 0;
    while (first < segment.size() && isSpaceOrLineBreak(segment[first]))
        offset += segment[first++].size();
    if (segment.size() - first >= 2)
        text.insert(offset, mark);
    return text;
}

QString withoutTrailingWhitespace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && Text::isWhitespaceOrNewline(text[end - 1].unicode()))
        --end;
    return text.left(end);
}

bool endsWithPunctuation(const QString& text)
{
    const char32_t last = text.toUcs4().back();
    return (U_GET_GC_MASK(static_cast<UChar32>(last)) & U_GC_P_MASK) != 0;
}

QString uppercasedIn(const QString& letter, const std::optional<QString>& languageCode)
{
    const icu::Locale locale = languageCode ? icu::Locale(languageCode->toUtf8().constData()) : icu::Locale::getRoot();
    icu::UnicodeString text(reinterpret_cast<const UChar*>(letter.utf16()), static_cast<int32_t>(letter.size()));
    text.toUpper(locale);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

LLMPostProcessor::LLMPostProcessor(PersonalDictionaryInjector& dictionary)
    : logger_(QStringLiteral("LLMPostProcessor"))
    , dictionary_(dictionary)
{
}

QString LLMPostProcessor::process(const QString& rawText, const std::optional<QString>& contextPrompt,
                                  const std::optional<QString>& languageCode) const
{
    QString text = Text::trimmed(rawText);
    if (text.isEmpty())
        return {};
    const std::optional<QString> language = languageCode ? std::optional<QString>(Text::lowercased(*languageCode))
                                                         : std::nullopt;

    if (const SpokenCommandRules* rules = SpokenCommandRules::forLanguage(language)) {
        text = SpokenCommandEngine::apply(text, *rules);
        if (language == u"de")
            text = replaceSpokenSymbolsAndFormatting(text);
        else if (language == u"en")
            text = applyRules(text, englishSymbolReplacements());
        text = SpokenCommandEngine::removeFillers(text, *rules);
        if (language == u"es")
            text = addSpanishInvertedMarks(text);
    }
    text = cleanupPunctuationConflicts(text, language);
    text = capitalizeSentencesAndLines(text, language);
    text = replaceBrandAndDictionaryWords(text);

    const QString preset = contextPrompt.value_or(QStringLiteral("standard"));
    text = applyStylePreset(text, preset, language);
    logger_.debug(QStringLiteral("Post-Processing (%1, %2) abgeschlossen: '%3'"),
                  {preset, language.value_or(QStringLiteral("unknown")), text});
    return Text::trimmed(text);
}

const std::vector<LLMPostProcessor::TextRule>& LLMPostProcessor::englishSymbolReplacements()
{
    static const std::vector<TextRule> rules = {
        {R"((?i)\b(open (parenthesis|bracket|paren))\b[ \t]*)", "("},
        {R"((?i)[ \t]*\b(close (parenthesis|bracket|paren))\b)", ")"},
        {R"((?i)\b(open quote|begin quote)\b[ \t]*)", QString::fromUtf8("“")},
        {R"((?i)[ \t]*\b(close quote|end quote|unquote)\b)", QString::fromUtf8("”")},
        {R"((?i)[ \t]*\bbullet point\b[ \t]*)", QString::fromUtf8("\n• ")},
        {R"((?i)(?<=\d)[ \t]*\bpercent\b)", "%"},
    };
    return rules;
}

QString LLMPostProcessor::addSpanishInvertedMarks(const QString& text)
{
    QString result;
    QStringList segment;
    for (const QString& character : graphemes(text)) {
        segment << character;
        if (character == u"?" || character == u"!") {
            result += withInvertedMark(segment, character == u"?" ? QString::fromUtf8("¿") : QString::fromUtf8("¡"));
            segment.clear();
        } else if (character == u"." || isLineBreak(character.toUcs4().front())) {
            result += segment.join(QString());
            segment.clear();
        }
    }
    return result + segment.join(QString());
}

bool LLMPostProcessor::usesIdeographicFullStop(const std::optional<QString>& languageCode)
{
    return languageCode == u"zh" || languageCode == u"ja" || languageCode == u"yue";
}

QString LLMPostProcessor::replaceSpokenSymbolsAndFormatting(const QString& text)
{
    return applyRules(replacePairedQuotes(text), germanSymbolReplacements());
}

QString LLMPostProcessor::replacePairedQuotes(const QString& text)
{
    const QString opening = QString::fromUtf8("„");
    const QString closing = QString::fromUtf8("“");
    QString result = applyRules(
        text,
        {
            {QString::fromUtf8(R"((?i)\b(anführungszeichen (auf|unten|anfang)|anführungszeichen öffnen)\b[ \t]*)"),
             opening},
            {QString::fromUtf8(R"((?i)[ \t]*\b(anführungszeichen (zu|oben|ende)|anführungszeichen schließen)\b)"),
             closing},
        });
    // Marks said without a direction alternate, starting with an opening one.
    const Regex bare = RegexCache::compiled(QString::fromUtf8(R"((?i)\banführungszeichen\b)"));
    bool open = true;
    while (const std::optional<RegexMatch> match = bare.firstMatch(result)) {
        result.replace(match->start(), match->length(), open ? opening : closing);
        open = !open;
    }
    result.replace(opening + u' ', opening);
    result.replace(u' ' + closing, closing);
    return result;
}

QString LLMPostProcessor::cleanupPunctuationConflicts(const QString& text, const std::optional<QString>& languageCode)
{
    // French keeps its space before ":", ";", "?" and "!".
    const TextRule spaceBeforeMark = languageCode == u"fr" ? TextRule {R"([ \t]+([,.]))", "$1"}
                                                           : TextRule {R"([ \t]+([,.:;?!]))", "$1"};
    return applyRules(applyRules(applyRules(text, punctuationRules()), {spaceBeforeMark}), spacingRules());
}

QString LLMPostProcessor::capitalizeSentencesAndLines(const QString& text, const std::optional<QString>& languageCode)
{
    QString result = text;
    const std::vector<RegexMatch> matches = RegexCache::compiled(capitalisationPattern).allMatches(text);
    // From the last match to the first: an upper-case form may be longer ("ß" gives "SS").
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const RegexMatch::Group letter = match->groups[3];
        result.replace(letter.start, letter.length, uppercasedIn(match->captured(3), languageCode));
    }
    return result;
}

QString LLMPostProcessor::replaceBrandAndDictionaryWords(const QString& text) const
{
    QString result = text;
    for (const QString& pattern : productNamePatterns())
        result = RegexCache::compiled(pattern).replaceAll(result, productName);
    result = RegexCache::compiled(greetingPattern).replaceAll(result, QStringLiteral("$1 Ellowmarch, "));
    result.replace(QStringLiteral(",,"), QStringLiteral(","));
    result.replace(QStringLiteral("Ellowmarch, martsch"), productName);
    for (const QString& word : dictionary_.allWords()) {
        if (word == productName)
            continue;
        const Regex spelling(QStringLiteral("(?i)\\b") + Regex::escape(word) + QStringLiteral("\\b"));
        result = spelling.replaceAll(result, Regex::escapeTemplate(word));
    }
    return result;
}

QString LLMPostProcessor::applyStylePreset(const QString& text, const QString& preset,
                                           const std::optional<QString>& languageCode)
{
    if (preset != u"formal_email")
        return text;
    const QString result = withoutTrailingWhitespace(text);
    if (result.isEmpty() || endsWithPunctuation(result))
        return result;
    return result + (usesIdeographicFullStop(languageCode) ? QString::fromUtf8("。") : QStringLiteral("."));
}
