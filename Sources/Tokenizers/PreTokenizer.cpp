#include "Tokenizers/PreTokenizer.h"

#include "Tokenizers/TokenizerError.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>

namespace Tokenizers {

namespace {

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// A pattern from a downloaded file may backtrack exponentially ("(.+)+x"). ICU counts its
// work in steps of 10,000 match operations; the published split patterns need about one
// step per 1,000 bytes, so this budget (about 20 ms of work plus 1,000 operations a byte)
// never stops them, and stops any runaway pattern after a time proportional to the text.
int32_t matchBudget(size_t bytes)
{
    constexpr size_t baseSteps = 100;
    constexpr size_t bytesPerStep = 10;
    return static_cast<int32_t>(std::min<size_t>(baseSteps + bytes / bytesPerStep, INT32_MAX));
}

[[noreturn]] void failToRun(UErrorCode status)
{
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW)
        throw TokenizerError("the pre-split pattern gives up on this text: it backtracks too much");
    throw TokenizerError(std::string("cannot run the pre-split pattern: ") + u_errorName(status));
}

} // namespace

PreTokenizer::PreTokenizer(std::string_view pattern)
{
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    pattern_.reset(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status) || !pattern_)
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
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(status));
    if (U_FAILURE(status))
        failToRun(status);
    matcher->reset(utext.get());
    matcher->setTimeLimit(matchBudget(text.size()), status);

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
        failToRun(status);
    if (done < static_cast<int64_t>(text.size()))
        pieces.push_back(text.substr(done));
    return pieces;
}

} // namespace Tokenizers
