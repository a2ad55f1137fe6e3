#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tokenizers {

class Tokenizer;

// The chat prompt of ChatML models for one system and one user message, with the
// assistant turn opened and reasoning switched off by an empty think block.
class ChatMl {
public:
    static std::string render(std::string_view system, std::string_view user);

    // The ids of render(): the markers as their tokens, the messages as plain text, so a
    // message that contains marker text cannot end its turn or open another.
    // Throws TokenizerError when the tokenizer lacks one of the markers.
    static std::vector<int> encode(const Tokenizer& tokenizer, std::string_view system, std::string_view user);
};

} // namespace Tokenizers
