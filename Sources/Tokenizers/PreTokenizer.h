#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace Tokenizers {

// Splits UTF-8 text into the pieces that BPE encodes one by one. The pattern is ICU
// syntax, whose `\s`, `\p{L}` and `\p{N}` are the Unicode properties that the published
// split patterns were written for. Text between matches is kept as pieces of its own,
// so no byte is ever lost. One instance may be used from several threads at once.
class PreTokenizer {
public:
    explicit PreTokenizer(std::string_view pattern); // throws TokenizerError
    ~PreTokenizer();
    PreTokenizer(PreTokenizer&&) noexcept;
    PreTokenizer& operator=(PreTokenizer&&) noexcept;

    // Throws TokenizerError when the pattern needs more work than the text's length
    // allows: a pattern that backtracks without bound fails instead of hanging.
    std::vector<std::string_view> split(std::string_view text) const;

    // GPT-2's split, used by the Whisper vocabulary.
    static constexpr std::string_view whisperPattern =
        R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

} // namespace Tokenizers
