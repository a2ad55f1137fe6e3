/*
 * Builds an ICU collator and string search once for the pattern, then points that search at each
 * text it is asked about. If ICU cannot supply either one, search_ stays null and queries use Qt's
 * search.
 */
#include "Base/LocaleTextSearch.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

namespace {

icu::UnicodeString unicode(const QString& text)
{
    // Both types hold UTF-16, so the units are copied without conversion.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

} // namespace

LocaleTextSearch::LocaleTextSearch(const QString& pattern, const QLocale& locale) : pattern_(pattern)
{
    if (pattern_.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(locale.name().toUtf8().constData()), status));
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !ruleBased)
        return;
    ruleBased->setStrength(icu::Collator::SECONDARY);
    ruleBased->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // ICU wants a non-empty text at creation; the real ones are set per query.
    auto search =
        std::make_unique<icu::StringSearch>(unicode(pattern_), icu::UnicodeString(u' '), ruleBased, nullptr, status);
    if (U_FAILURE(status))
        return;
    // Moving the unique_ptr leaves the collator at the same address, so the search's reference to
    // it stays valid.
    collator_ = std::move(collator);
    search_ = std::move(search);
}

LocaleTextSearch::~LocaleTextSearch() = default;

bool LocaleTextSearch::isFoundIn(const QString& text) const
{
    if (pattern_.isEmpty())
        return true;
    if (text.isEmpty())
        return false;
    // This fallback ignores letter case but does not normalise: a precomposed "é" does not match
    // "e" with a combining accent.
    if (!search_)
        return text.contains(pattern_, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    search_->setText(unicode(text), status);
    if (U_FAILURE(status))
        return false;
    const int32_t position = search_->first(status);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}
