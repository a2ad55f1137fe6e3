#pragma once

#include <QLocale>
#include <QString>
#include <memory>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
class StringSearch;
U_NAMESPACE_END

// Finds one search text inside other texts the way a person reading in their language
// would: letter case is ignored, canonically equivalent sequences match ("é" typed as one
// character or as "e" with a combining accent), but accents count ("cafe" does not find
// "café"). ICU collation at secondary strength, under the given locale. Build one for a
// search text and ask it about many texts; not thread-safe.
class LocaleTextSearch {
public:
    explicit LocaleTextSearch(const QString& pattern, const QLocale& locale = QLocale());
    ~LocaleTextSearch();
    LocaleTextSearch(const LocaleTextSearch&) = delete;
    LocaleTextSearch& operator=(const LocaleTextSearch&) = delete;

    // An empty pattern is found in every text, an empty text contains only that.
    bool isFoundIn(const QString& text) const;

private:
    QString pattern_;
    // The search refers to the collator: declared first, destroyed last.
    std::unique_ptr<icu::Collator> collator_;
    std::unique_ptr<icu::StringSearch> search_;
};
