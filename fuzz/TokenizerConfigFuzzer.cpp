/*
 * Feeds the raw input to the tokenizer configuration parser, where a TokenizerError is an accepted
 * outcome and other exceptions escape.
 */
#include "Tokenizers/TokenizerConfig.h"
#include "Tokenizers/TokenizerError.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        Tokenizers::TokenizerConfig::parse(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const Tokenizers::TokenizerError&) {
    }
    return 0;
}
