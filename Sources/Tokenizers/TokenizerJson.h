#pragma once

#include "Tokenizers/Tokenizer.h"

class QByteArray;
class QString;

namespace Tokenizers {

// Reads a `tokenizer.json` of a byte-level BPE model: vocabulary, merges, added tokens,
// an NFC normaliser and a regex split. Anything this engine would not reproduce exactly
// (other models, normalisers or pre-tokenizers, byte fallback) is refused, not guessed.
class TokenizerJson {
public:
    static Tokenizer read(const QString& path);     // throws TokenizerError
    static Tokenizer parse(const QByteArray& json); // throws TokenizerError
};

} // namespace Tokenizers
