#include "Tokenizers/TiktokenVocabulary.h"
#include "Tokenizers/TokenizerError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

// A vocabulary read from any file never holds more entries than the file has lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string contents(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<std::string> tokens = Tokenizers::TiktokenVocabulary::parse(contents);
        if (tokens.size() > static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n')) + 1)
            std::abort();
    } catch (const Tokenizers::TokenizerError&) {
    }
    return 0;
}
