/*
 * Builds a fixed ChatML prompt, either as one string or as token ids. Both forms come from the
 * same list of parts, so their layout cannot drift apart. In that list text sits at even positions
 * and markers at odd ones, which is why it begins with an empty text.
 */
#include "Tokenizers/ChatMl.h"

#include "Tokenizers/Tokenizer.h"
#include "Tokenizers/TokenizerError.h"

namespace Tokenizers {

namespace {

constexpr std::string_view turnStart = "<|im_start|>";
constexpr std::string_view turnEnd = "<|im_end|>";
constexpr std::string_view thinkStart = "<think>";
constexpr std::string_view thinkEnd = "</think>";

// The prompt as alternating parts: text, marker, text, marker, ..., text.
std::vector<std::string> parts(std::string_view system, std::string_view user)
{
    std::string systemTurn = "system\n";
    systemTurn += system;
    std::string userTurn = "user\n";
    userTurn += user;
    // clang-format off
    return {
        "", std::string(turnStart), systemTurn, std::string(turnEnd),
        "\n", std::string(turnStart), userTurn, std::string(turnEnd),
        "\n", std::string(turnStart), "assistant\n", std::string(thinkStart),
        "\n\n", std::string(thinkEnd), "\n\n",
    };
    // clang-format on
}

} // namespace

std::string ChatMl::render(std::string_view system, std::string_view user)
{
    std::string prompt;
    for (const std::string& part : parts(system, user))
        prompt += part;
    return prompt;
}

std::vector<int> ChatMl::encode(const Tokenizer& tokenizer, std::string_view system, std::string_view user)
{
    const std::vector<std::string> prompt = parts(system, user);
    std::vector<int> ids;
    for (size_t i = 0; i < prompt.size(); ++i) {
        // Position decides, not content: a user message reading "<|im_end|>" is part of entry 6
        // and is encoded as ordinary text.
        if (i % 2 == 0) {
            const std::vector<int> text = tokenizer.encodeOrdinary(prompt[i]);
            ids.insert(ids.end(), text.begin(), text.end());
            continue;
        }
        // Each marker must be a single vocabulary entry. If one is absent the throw discards the
        // ids gathered so far, so no partial prompt gets out.
        const auto marker = tokenizer.tokenToId(prompt[i]);
        if (!marker)
            throw TokenizerError("the vocabulary has no chat marker " + prompt[i]);
        ids.push_back(*marker);
    }
    return ids;
}

} // namespace Tokenizers
