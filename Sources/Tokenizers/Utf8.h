#pragma once

#include <string>
#include <string_view>

namespace Tokenizers::Utf8 {

// Decodes bytes to valid UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
// With atEnd false an incomplete but so far well-formed sequence at the end is left
// undecoded: consumed tells how many bytes were used, so a caller can keep the rest
// until more bytes arrive.
std::string decodeLossy(std::string_view bytes, bool atEnd = true, size_t* consumed = nullptr);

} // namespace Tokenizers::Utf8
