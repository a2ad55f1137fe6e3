/*
 * Replaces spoken commands in dictated text with the characters they stand for, and strips filler
 * words. apply runs the commands in order, each on the result of the one before. For a match,
 * applyCommand looks at the neighbouring words, keeps the text if isLiteralUse takes it for an
 * ordinary word, and otherwise replaces it together with the punctuation around it. Inserted
 * punctuation carries commandMark until apply ends, which lets later commands tell it from the
 * recogniser's own commas.
 */
#include "LocalInference/SpokenCommandEngine.h"

#include "Base/Text.h"
#include "LocalInference/RegexCache.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace SpokenCommandEngine {

namespace {

// Limits how far back the context is read, both when words are collected and when an adjective
// chain is followed.
constexpr int previousWordLimit = 4;

// Half-open range of UTF-16 offsets: end is the first unit not included.
struct Range {
    int start = 0;
    int end = 0;
};

// Line breaks don't count, so the word scans and the widening of a command's range stop at the
// edge of a line.
bool isHorizontalSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\t' || u == u' ' || u == u'\u00A0' || u == u'\u202F';
}

// Counted per code unit: a surrogate stands for a character outside the basic plane and
// counts as part of a word, as do apostrophes and hyphens («geht's», «point-virgule»).
bool isWordUnit(QChar c)
{
    if (c.isSurrogate())
        return true;
    const char16_t u = c.unicode();
    if (u == u'\'' || u == u'\u2019' || u == u'-')
        return true;
    return (U_GET_GC_MASK(u) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isTrailingPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'!' || u == u',' || u == u'.' || u == u':' || u == u';' || u == u'?';
}

// Accepts decimal digits only: "12" is a number, "1.5" and "½" are not. The test runs on whole
// code points, so digits outside the basic plane work too.
bool isNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(),
                       [](uint c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; });
}

// Lower case with typographic apostrophes made straight; of an elided form only the part
// after the last apostrophe counts («l'article» is «article», «l'» stays «l'»).
QString normalisedWord(const QString& word)
{
    QString result = Text::lowercased(word);
    result.replace(QChar(u'\u2019'), QChar(u'\''));
    const qsizetype apostrophe = result.lastIndexOf(u'\'');
    if (apostrophe >= 0 && apostrophe + 1 < result.size())
        result = result.mid(apostrophe + 1);
    return result;
}

bool startsWithLowercaseLetter(const QString& word)
{
    if (word.isEmpty())
        return false;
    const UChar32 first = static_cast<UChar32>(word.toUcs4().front());
    return u_hasBinaryProperty(first, UCHAR_LOWERCASE);
}

bool endsWithAny(const QString& word, const QStringList& endings)
{
    return std::any_of(endings.begin(), endings.end(), [&](const QString& ending) { return word.endsWith(ending); });
}

// Returns the words before location with the nearest first: for "a big red comma" at the offset of
// "comma" it gives red, big, a. Anything other than a word unit or a horizontal space, such as a
// full stop, ends the scan, so the context doesn't reach into the previous sentence.
QStringList previousWords(const QString& text, int location, int limit)
{
    QStringList words;
    int position = location;
    while (words.size() < limit) {
        while (position > 0 && isHorizontalSpace(text[position - 1]))
            --position;
        const int end = position;
        while (position > 0 && isWordUnit(text[position - 1]))
            --position;
        if (position == end)
            break;
        words << text.mid(position, end - position);
    }
    return words;
}

// Gives nothing when punctuation, a line break or the end of the text comes next. "comma, then"
// therefore has no next word after "comma".
std::optional<QString> nextToken(const QString& text, int after)
{
    int start = after;
    while (start < text.size() && isHorizontalSpace(text[start]))
        ++start;
    int end = start;
    while (end < text.size() && isWordUnit(text[end]))
        ++end;
    if (end == start)
        return std::nullopt;
    return text.mid(start, end - start);
}

// Concerns the whole text, not a line: a line break before location already makes this false.
bool isAtTextStart(const QString& text, int location)
{
    for (int i = 0; i < location; ++i) {
        if (!isHorizontalSpace(text[i]) && text[i] != QChar(commandMark))
            return false;
    }
    return true;
}

// The command with the recogniser's own punctuation around it: a comma or semicolon before
// it (unless a command inserted it) and the punctuation and spaces after it.
Range commandRange(const QString& text, const RegexMatch& match)
{
    int start = match.start();
    while (start > 0 && isHorizontalSpace(text[start - 1]))
        --start;
    const bool commaBefore = start > 0 && (text[start - 1] == u',' || text[start - 1] == u';');
    const bool insertedByCommand = start > 1 && text[start - 2] == QChar(commandMark);
    // With "Komma" matched at 7 to 12 in "Hallo, Komma. Welt", the space and the comma before it
    // move start to 5, and the full stop and space after it move end to 14. What remains is
    // "Hallo" and "Welt" with the insertion between them. A comma with commandMark in front is the
    // result of an earlier command and must stay.
    if (commaBefore && !insertedByCommand) {
        --start;
        while (start > 0 && isHorizontalSpace(text[start - 1]))
            --start;
    }
    int end = match.end();
    while (end < text.size() && isTrailingPunctuation(text[end]))
        ++end;
    while (end < text.size() && isHorizontalSpace(text[end]))
        ++end;
    return {start, end};
}

// Takes in the spaces but no punctuation, so that the digits close up: in "3 Komma 5" the range is
// 1 to 8 and the result is "3,5".
Range decimalRange(const QString& text, const RegexMatch& match)
{
    int start = match.start();
    while (start > 0 && isHorizontalSpace(text[start - 1]))
        --start;
    int end = match.end();
    while (end < text.size() && isHorizontalSpace(text[end]))
        ++end;
    return {start, end};
}

// The command is recognised by its replacement starting with a comma, not by its pattern. Both
// neighbours must be written in digits; number words don't qualify.
bool isDecimalComma(const SpokenCommandRules::Command& command, const QStringList& previous,
                    const std::optional<QString>& next)
{
    return command.replacement.startsWith(u',') && !previous.isEmpty() && next && isNumber(previous.front())
           && isNumber(*next);
}

// Replacements that are empty or begin with white space, such as a line break, go in unmarked. The
// empty check must come first because front() needs an element.
QString insertionFor(const QString& replacement)
{
    if (replacement.isEmpty() || Text::isWhitespaceOrNewline(replacement.toUcs4().front()))
        return replacement;
    return commandMarkString + replacement;
}

// Walks back over adjectives to find a blocking word further away. If "der" is in blockedBefore
// and "e" in adjectiveEndings, "der kleine Punkt" is literal: "kleine" has six characters and a
// listed ending, so the walk goes on to "der". A word that fits neither an adverb nor an adjective
// ends the walk without blocking.
bool isLiteralInAdjectiveChain(const QStringList& previous, const SpokenCommandRules& rules,
                               const QSet<QString>& allowedBefore)
{
    for (const QString& word : previous.mid(0, previousWordLimit)) {
        const QString w = normalisedWord(word);
        if (allowedBefore.contains(w))
            return false;
        if (rules.blockedBefore.contains(w))
            return true;
        // Comes after the two set lookups, which use the lower-cased word, so a capitalised "Der"
        // at the start of a sentence can still block.
        if (rules.adjectiveChainRequiresLowercase && !startsWithLowercaseLetter(word))
            return false;
        if (rules.adjectiveChainAdverbs.contains(w))
            continue;
        if (Text::characterCount(w) < 4 || !endsWithAny(w, rules.adjectiveEndings))
            return false;
    }
    return false;
}

// One command's matches, visited from the last to the first so that earlier offsets stay
// valid in the copy being rewritten.
QString applyCommand(const QString& reference, const std::vector<RegexMatch>& matches,
                     const SpokenCommandRules::Command& command, const SpokenCommandRules& rules)
{
    QString copy = reference;
    const QSet<QString> allowedBefore = rules.allowedBeforeByCommand.value(command.pattern);
    // Start of the range replaced last, which lies to the right, and the upper limit for the next
    // range's end. If both commands in "Ende Punkt Punkt" are carried out, the right one replaces
    // 10 to 16. The left one would reach to 11 through the shared space and is cut to 10;
    // otherwise it would delete the first unit of the insertion already made there.
    int replacedStart = static_cast<int>(reference.size());
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        // The context is read from reference, whose offsets and words stay as they were when the
        // matches were found, not from the partly rewritten copy.
        const QStringList previous = previousWords(reference, match->start(), previousWordLimit);
        const std::optional<QString> next = nextToken(reference, match->end());
        Range range;
        QString insertion;
        // Must be tested before isLiteralUse, which treats any command followed by a number as
        // literal and would leave "3 Komma 5" as it is.
        if (isDecimalComma(command, previous, next)) {
            range = decimalRange(reference, *match);
            insertion = QStringLiteral(",");
        } else {
            if (isLiteralUse(previous, next, rules, allowedBefore))
                continue;
            // A command word that opens the text and has a word after it is kept as text; on its
            // own, or followed by punctuation, it is still carried out.
            if (next && isAtTextStart(reference, match->start()))
                continue;
            range = commandRange(reference, *match);
            insertion = insertionFor(command.replacement);
        }
        // Two commands separated only by spaces and punctuation each keep their insertion.
        range.end = std::max(range.start, std::min(range.end, replacedStart));
        copy.replace(range.start, range.end - range.start, insertion);
        replacedStart = range.start;
    }
    return copy;
}

} // namespace

QString apply(const QString& text, const SpokenCommandRules& rules)
{
    QString current = text;
    // The order of the rules matters: if "virgule" ran before "point virgule", it could take the
    // second word of the longer command.
    for (const SpokenCommandRules::Command& command : rules.commands) {
        // The lookarounds demand whole words, so "Punkt" does not match inside "Punkte". The inner
        // group keeps alternatives in a pattern between both lookarounds.
        const QString wholeWord =
            QStringLiteral("(?i)(?<![\\p{L}\\p{N}])(?:") + command.pattern + QStringLiteral(")(?![\\p{L}\\p{N}])");
        const Regex expression = RegexCache::compiled(wholeWord);
        if (!expression.isValid())
            continue;
        const std::vector<RegexMatch> matches = expression.allMatches(current);
        if (!matches.empty())
            current = applyCommand(current, matches, command, rules);
    }
    // Marks must last until all commands have run, as commandRange depends on them. This also
    // removes the mark character if it was in the input.
    current.remove(QChar(commandMark));
    return current;
}

// Filler patterns are used as written, without the added word boundaries or case flag of apply, so
// a pattern has to bring its own. Spaces it doesn't match stay in the text.
QString removeFillers(const QString& text, const SpokenCommandRules& rules)
{
    QString result = text;
    for (const QString& pattern : rules.fillerPatterns) {
        const Regex filler = RegexCache::compiled(pattern);
        if (filler.isValid())
            result = filler.replaceAll(result, QString());
    }
    return result;
}

// Expects previous with the nearest word first. Words before the command are judged first, then
// the one after it; an entry in allowedBefore lifts only the check on the preceding words, so the
// next word can still make the use literal.
bool isLiteralUse(const QStringList& previous, const std::optional<QString>& next, const SpokenCommandRules& rules,
                  const QSet<QString>& allowedBefore)
{
    if (!previous.isEmpty()) {
        const QString nearest = normalisedWord(previous.front());
        if (rules.blockedBefore.contains(nearest) && !allowedBefore.contains(nearest))
            return true;
        if (!rules.adjectiveEndings.isEmpty() && isLiteralInAdjectiveChain(previous, rules, allowedBefore))
            return true;
    }
    if (!next)
        return false;
    const QString lowered = Text::lowercased(*next);
    if (isNumber(*next) || rules.numberWords.contains(lowered))
        return true;
    if (rules.blockedAfter.contains(normalisedWord(*next)))
        return true;
    // Prefixes cover inflected forms: "artik" would catch both "Artikel" and "Artikeln", since the
    // word is lower-cased first.
    return std::any_of(rules.blockedAfterPrefixes.begin(), rules.blockedAfterPrefixes.end(),
                       [&](const QString& prefix) { return lowered.startsWith(prefix); });
}

} // namespace SpokenCommandEngine
