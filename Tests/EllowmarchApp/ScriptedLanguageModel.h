#pragma once

#include "LocalInference/LanguageModelContainer.h"
#include "LocalInference/LanguageModelRuntime.h"

#include <QStringList>

// A language model that loads at once and answers every request with `answer`; it records
// the user messages it was given.
class ScriptedLanguageModel : public LanguageModelRuntime,
                              public LanguageModelContainer,
                              public std::enable_shared_from_this<ScriptedLanguageModel> {
public:
    Async<std::shared_ptr<const LanguageModelContainer>> load(LanguageModelConfiguration configuration) override;
    std::vector<int> prepare(const QString& system, const QString& user) const override;
    Async<QString> generate(std::vector<int> input, LanguageModel::GenerationParameters parameters,
                            std::stop_token stop) const override;

    QString answer = QStringLiteral("Polished text.");
    mutable QStringList userMessages;
    int loads = 0;
};
