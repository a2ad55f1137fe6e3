#pragma once

#include "Base/Async.h"
#include "LanguageModel/GenerationParameters.h"

#include <QString>
#include <stop_token>
#include <vector>

// A loaded language model as the post-processor uses it: weights, configuration and
// tokenizer together. Shared by any number of generations.
class LanguageModelContainer {
public:
    virtual ~LanguageModelContainer() = default;

    // The model input for one system and one user message through the model's chat
    // template with reasoning off. Throws when the input cannot be prepared.
    virtual std::vector<int> prepare(const QString& system, const QString& user) const = 0;

    // The answer to the input, all pieces of text joined, generated off the main thread.
    // Throws when the generation cannot start. A stop request ends it early with the text
    // so far.
    virtual Async<QString> generate(std::vector<int> input, LanguageModel::GenerationParameters parameters,
                                    std::stop_token stop) const = 0;
};
