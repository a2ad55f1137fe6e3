#include "Tokenizers/PreTokenizer.h"

#include "Tokenizers/TokenizerError.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace Tokenizers {

namespace {

std::string widenWhiteSpace(std::string_view pattern)
{
    std::string result;
    result.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '\\' || i + 1 == pattern.size()) {
            result += pattern[i];
            continue;
        }
        const char escaped = pattern[++i];
        if (escaped == 's')
            result += "\\p{White_Space}";
        else if (escaped == 'S')
            result += "\\P{White_Space}";
        else {
            result += '\\';
            result += escaped;
        }
    }
    return result;
}

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

} // namespace

PreTokenizer::PreTokenizer(std::string_view pattern)
{
    const std::string icuPattern = widenWhiteSpace(pattern);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    m_pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icuPattern), 0, parseError, status));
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
