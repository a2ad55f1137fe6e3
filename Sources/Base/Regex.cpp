/*
 * Runs ICU regular expressions on Qt strings. The constructor compiles the pattern once, and the
 * searches go through forEachMatch, which creates a fresh matcher with a work limit and passes
 * each match to a callback. Replacement collects all matches first, then rebuilds the text around
 * them. An invalid pattern, or one that exceeds its limit, behaves as if nothing matched.
 */
#include "Base/Regex.h"

#include "Base/Logger.h"

#include <unicode/regex.h>

#include <algorithm>
#include <cstdint>

namespace {
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

std::shared_ptr<icu::RegexPattern> compile(const QString& pattern, int options)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const uint32_t flags = (options & Regex::caseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::shared_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(toIcu(pattern), flags, parseError, status));
    // A null pattern is how isValid() and the searches recognise a pattern that did not compile.
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

// Patterns come from users and files too, and ICU backtracks without bound on some of them
// ("(a+)+b"). It counts its work in steps of 10,000 match operations; the program's own rules
// need far less than a step per ten characters, so this budget never stops them, and it stops
// a runaway pattern after work proportional to the text instead of letting it hang.
int32_t matchBudget(qsizetype length)
{
    // A text of 5,000 characters gets 100 + 500 = 600 steps. The base also keeps the limit above
    // zero for short texts, since ICU takes zero as no limit.
    constexpr qsizetype baseSteps = 100;
    constexpr qsizetype charactersPerStep = 10;
    return static_cast<int32_t>(std::min<qsizetype>(baseSteps + length / charactersPerStep, INT32_MAX));
}

void logGivingUp(const QString& pattern, const QString& text, UErrorCode status)
{
    static const Logger logger(QStringLiteral("Regex"));
    // The pattern is passed as a plain string, so it is stored as "<private>"; of the text, only
    // the length is logged.
    logger.error(
        QStringLiteral("A pattern gave up on a text of %1 characters (%2) and matched nothing: %3"),
        {static_cast<long long>(text.size()), LogArgument::visible(QString::fromLatin1(u_errorName(status))), pattern});
}

// Calls onMatch for each match from the start; stops when it returns false. False when the
// pattern could not run to its end on this text: the matches reported are then not all.
template <typename Fn>
bool forEachMatch(const icu::RegexPattern& compiled, const QString& pattern, const QString& text, int from, Fn onMatch)
{
    // The matcher refers to this string without copying it. Declared first, it is destroyed after
    // the matcher.
    const icu::UnicodeString subject = toIcu(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.matcher(subject, status));
    if (from > 0 && U_SUCCESS(status))
        matcher->reset(static_cast<int64_t>(from), status);
    if (U_SUCCESS(status))
        matcher->setTimeLimit(matchBudget(text.size()), status);
    if (U_FAILURE(status))
        return false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch match;
        match.text = text;
        const int32_t groupCount = matcher->groupCount();
        // Slot 0 is the whole match; the capture groups follow from slot 1.
        match.groups.resize(static_cast<size_t>(groupCount) + 1);
        for (int32_t group = 0; group <= groupCount; ++group) {
            const int32_t start = matcher->start(group, status);
            const int32_t end = matcher->end(group, status);
            // A group that took no part in the match has start -1 and keeps its default range.
            if (start >= 0)
                match.groups[group] = {start, end - start};
        }
        // A stop asked for by the callback counts as a complete run, so firstMatch keeps its
        // result.
        if (!onMatch(match))
            return true;
    }
    // find() returns false both at the end of the text and on an error, so only the status tells
    // them apart.
    if (U_FAILURE(status)) {
        logGivingUp(pattern, text, status);
        return false;
    }
    return true;
}
} // namespace

Regex::Regex(const QString& pattern, int options) : pattern_(pattern), compiled_(compile(pattern, options)) {}

Regex::~Regex() = default;
Regex::Regex(const Regex&) = default;
Regex& Regex::operator=(const Regex&) = default;

bool Regex::isValid() const
{
    return compiled_ != nullptr;
}

bool Regex::matches(const QString& text) const
{
    return firstMatch(text).has_value();
}

std::optional<RegexMatch> Regex::firstMatch(const QString& text, int from) const
{
    std::optional<RegexMatch> result;
    // A start equal to the length is allowed, because an empty match can still be found at the
    // end.
    if (!compiled_ || from > text.size())
        return result;
    const bool complete = forEachMatch(*compiled_, pattern_, text, from, [&](RegexMatch& match) {
        result = std::move(match);
        return false;
    });
    return complete ? result : std::nullopt;
}

std::vector<RegexMatch> Regex::allMatches(const QString& text) const
{
    std::vector<RegexMatch> result;
    if (!compiled_)
        return result;
    const bool complete = forEachMatch(*compiled_, pattern_, text, 0, [&](RegexMatch& match) {
        result.push_back(std::move(match));
        return true;
    });
    // Matches found before giving up are discarded, so callers get the full list or an empty one.
    return complete ? result : std::vector<RegexMatch>{};
}

int Regex::matchCount(const QString& text) const
{
    return static_cast<int>(allMatches(text).size());
}

QString Regex::replaceAll(const QString& text, const QString& replacementTemplate) const
{
    const std::vector<RegexMatch> matches = allMatches(text);
    // Also covers an invalid pattern and one that gave up: the text comes back unchanged.
    if (matches.empty())
        return text;
    QString result;
    result.reserve(text.size());
    int position = 0;
    for (const RegexMatch& match : matches) {
        // Match positions refer to the original text, so the gaps are copied from there. Replacing
        // \d+ in "a1b22" with "<$0>" copies "a", adds "<1>", copies "b" and adds "<22>".
        result += QStringView(text).mid(position, match.start() - position);
        result += expandTemplate(match, replacementTemplate);
        position = match.end();
    }
    result += QStringView(text).mid(position);
    return result;
}

QString Regex::expandTemplate(const RegexMatch& match, const QString& replacementTemplate)
{
    const int groupCount = static_cast<int>(match.groups.size()) - 1;
    QString result;
    for (int i = 0; i < replacementTemplate.size(); ++i) {
        const QChar c = replacementTemplate[i];
        // A backslash makes the next character literal; one at the very end is kept as itself.
        if (c == u'\\' && i + 1 < replacementTemplate.size()) {
            result += replacementTemplate[++i];
            continue;
        }
        if (c != u'$' || i + 1 >= replacementTemplate.size() || !replacementTemplate[i + 1].isDigit()) {
            result += c;
            continue;
        }
        int group = replacementTemplate[i + 1].digitValue();
        int next = i + 2;
        while (next < replacementTemplate.size() && replacementTemplate[next].isDigit()) {
            const int longer = group * 10 + replacementTemplate[next].digitValue();
            // Further digits are taken only while such a group exists. With three groups, "$12" is
            // group 1 followed by a literal "2"; with twelve it is group 12.
            if (longer > groupCount)
                break;
            group = longer;
            ++next;
        }
        // A number beyond the last group inserts nothing: with three groups, "$5" disappears.
        if (group <= groupCount)
            result += match.captured(group);
        i = next - 1;
    }
    return result;
}

QString Regex::escape(const QString& literal)
{
    // Includes characters that are special only inside sets or in comment mode, so the result can
    // be placed there too.
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}-/#&~ ");
    QString result;
    result.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        if (special.contains(c) || c.isSpace())
            result += u'\\';
        result += c;
    }
    return result;
}

QString Regex::escapeTemplate(const QString& literal)
{
    QString result;
    for (const QChar c : literal) {
        // These are the two characters expandTemplate treats specially: "$5" becomes "\$5", which
        // expands back to "$5".
        if (c == u'\\' || c == u'$')
            result += u'\\';
        result += c;
    }
    return result;
}
