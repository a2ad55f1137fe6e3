#pragma once

#include "Base/RegexMatch.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// An ICU regular expression over UTF-16 text. A pattern that fails to compile matches
// nothing and leaves every text unchanged. A pattern that backtracks beyond a budget of work
// proportional to the text's length (users and files may supply such patterns) gives up on
// that text: it matches nothing there, leaves the text unchanged and logs an error, instead
// of hanging. Safe to share between threads.
class Regex {
public:
    enum Option { noOptions = 0, caseInsensitive = 1 };

    explicit Regex(const QString& pattern, int options = noOptions);
    ~Regex();
    Regex(const Regex&);
    Regex& operator=(const Regex&);

    bool isValid() const;
    QString pattern() const { return pattern_; }

    bool matches(const QString& text) const;
    std::optional<RegexMatch> firstMatch(const QString& text, int from = 0) const;
    std::vector<RegexMatch> allMatches(const QString& text) const;
    int matchCount(const QString& text) const;

    // Replaces every match in one pass. In the template "$n" inserts group n (as many
    // digits as name an existing group), a backslash takes the next character literally,
    // and any other "$" is literal.
    QString replaceAll(const QString& text, const QString& replacementTemplate) const;
    // The replacement for one match, by the template rules above.
    static QString expandTemplate(const RegexMatch& match, const QString& replacementTemplate);

    // A pattern that matches the text literally.
    static QString escape(const QString& literal);
    // A template that inserts the text literally.
    static QString escapeTemplate(const QString& literal);

private:
    QString pattern_;
    std::shared_ptr<icu::RegexPattern> compiled_;
};
