/*
 * Implements a model that is its own runtime and container: `load` returns the object itself,
 * which works only if a shared_ptr already owns it.
 */
#include "ScriptedLanguageModel.h"

Async<std::shared_ptr<const LanguageModelContainer>> ScriptedLanguageModel::load(LanguageModelConfiguration)
{
    ++loads;
    co_return shared_from_this();
}

std::vector<int> ScriptedLanguageModel::prepare(const QString&, const QString& user) const
{
    userMessages.append(user);
    return {1};
}

Async<QString> ScriptedLanguageModel::generate(std::vector<int>, LanguageModel::GenerationParameters,
                                               std::stop_token) const
{
    co_return answer;
}
