#include "Tokenizers/PreTokenizer.h"

#include "Tokenizers/TokenizerError.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace Tokenizers {

namespace {

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

} // namespace

PreTokenizer::PreTokenizer(std::string_view pattern)
{
    const icu::UnicodeString source
        = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    m_pattern.reset(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status) || !m_pattern)
        throw TokenizerError("invalid pre-split pattern (" + std::string(u_errorName(status)) + ") at offset "
                             + std::to_string(parseError.offset) + ": " + std::string(pattern));
}

PreTokenizer::~PreTokenizer() = default;
PreTokenizer::PreTokenizer(PreTokenizer&&) noexcept = default;
PreTokenizer& PreTokenizer::operator=(PreTokenizer&&) noexcept = default;

std::vector<std::string_view> PreTokenizer::split(std::string_view text) const
{
    std::vector<std::string_view> pieces;
    if (text.empty())
        return pieces;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(status));
    if (U_FAILURE(status))
        throw TokenizerError(std::string("cannot run the pre-split pattern: ") + u_errorName(status));
    matcher->reset(utext.get());

    // Native indices of a UTF-8 UText are byte offsets into text.
    int64_t done = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int64_t start = matcher->start64(status);
        const int64_t end = matcher->end64(status);
        if (start > done)
            pieces.push_back(text.substr(done, start - done));
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        done = std::max(done, end);
    }
    if (U_FAILURE(status))
        throw TokenizerError(std::string("cannot run the pre-split pattern: ") + u_errorName(status));
    if (done < static_cast<int64_t>(text.size()))
        pieces.push_back(text.substr(done));
    return pieces;
}

} // namespace Tokenizers
