/*
 * Adapts a shared, read-only LanguageModel::ModelContainer to the LanguageModelContainer
 * interface, with prepare producing the integer sequence that generate takes.
 */
#pragma once

#include "LocalInference/LanguageModelContainer.h"

#include <memory>

namespace LanguageModel {
class ModelContainer;
}

// A model loaded by the CPU runtime.
class LocalLanguageModelContainer final : public LanguageModelContainer {
public:
    explicit LocalLanguageModelContainer(std::shared_ptr<const LanguageModel::ModelContainer> model);

    std::vector<int> prepare(const QString& system, const QString& user) const override;
    // Completes once with the whole text; partial output is not reported to the caller.
    Async<QString> generate(std::vector<int> input, LanguageModel::GenerationParameters parameters,
                            std::stop_token stop) const override;

private:
    std::shared_ptr<const LanguageModel::ModelContainer> model_;
};
