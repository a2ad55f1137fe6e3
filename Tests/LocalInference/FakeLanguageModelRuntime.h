#pragma once

#include "LocalInference/LanguageModelContainer.h"
#include "LocalInference/LanguageModelRuntime.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A loaded model that answers what the test scripts and records what it was asked.
class FakeModelContainer final : public LanguageModelContainer {
public:
    struct Request {
        QString system;
        QString user;
        LanguageModel::GenerationParameters parameters;
    };

    std::vector<int> prepare(const QString& system, const QString& user) const override;
    Async<QString> generate(std::vector<int> input, LanguageModel::GenerationParameters parameters,
                            std::stop_token stop) const override;

    QString answer = QStringLiteral("Polished.");
    std::optional<QString> prepareError;  // prepare throws it
    std::optional<QString> generateError; // generate throws it
    double generationSeconds = 0.0;       // virtual time a generation takes
    mutable std::vector<Request> requests;
};

// A runtime whose loads take virtual time and succeed with `model` or fail as scripted.
class FakeLanguageModelRuntime final : public LanguageModelRuntime {
public:
    Async<std::shared_ptr<const LanguageModelContainer>> load(LanguageModelConfiguration configuration) override;

    std::shared_ptr<FakeModelContainer> model = std::make_shared<FakeModelContainer>();
    std::optional<QString> loadError;
    double loadSeconds = 1.0;
    int loads = 0;
    std::optional<LanguageModelConfiguration> lastConfiguration;
};
