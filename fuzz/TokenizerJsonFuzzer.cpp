#include "Tokenizers/TokenizerError.h"
#include "Tokenizers/TokenizerJson.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

// Whatever a tokenizer.json describes, the tokenizer built from it encodes text into ids it
// knows and decodes them again, or fails with a TokenizerError.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const Tokenizers::Tokenizer tokenizer = Tokenizers::TokenizerJson::parse(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        for (const char* text : {"Hello world, it's 2025!\n", "Grüße aus 東京 <|im_end|> \xF0\x9F\x98\x80\xFF"}) {
            const std::vector<int> ids = tokenizer.encode(text);
            for (const int id : ids) {
                if (id < 0 || id >= tokenizer.vocabularySize())
                    std::abort();
            }
            tokenizer.decode(ids, true);
        }
    } catch (const Tokenizers::TokenizerError&) {
    }
    return 0;
}
