#pragma once

#include <string>

namespace Tokenizers {

class Tokenizer;

// Turns generated ids into text as they arrive. A token may end inside a multi-byte
// character; its bytes are held back until the character is complete, so every piece
// returned is valid UTF-8 and the pieces joined equal decoding all ids at once.
class StreamingDecoder {
public:
    StreamingDecoder(const Tokenizer& tokenizer, bool skipSpecialTokens);

    // The text that is complete after this id; empty while a character is unfinished.
    std::string append(int id);
    // Whatever is held back, with an unfinished character as U+FFFD.
    std::string finish();

private:
    const Tokenizer& tokenizer_;
    bool skipSpecialTokens_;
    std::string pending_;
};

} // namespace Tokenizers
