/*
 * Plays back scripted answers, failures and delays in place of a real language model, and records
 * each request. A request is opened by prepare and completed by generate, so prepare has to
 * succeed first.
 */
#include "FakeLanguageModelRuntime.h"

#include "Base/Sleep.h"

#include <stdexcept>

std::vector<int> FakeModelContainer::prepare(const QString& system, const QString& user) const
{
    if (prepareError)
        throw std::runtime_error(prepareError->toStdString());
    // The parameters stay empty until generate fills them in. A scripted prepare error leaves no
    // request behind.
    requests.push_back({system, user, {}});
    return {1, 2, 3};
}

Async<QString> FakeModelContainer::generate(std::vector<int>, LanguageModel::GenerationParameters parameters,
                                            std::stop_token stop) const
{
    if (generateError)
        throw std::runtime_error(generateError->toStdString());
    // Needs an entry from prepare; back() on an empty vector is undefined.
    requests.back().parameters = parameters;
    if (generationSeconds > 0)
        co_await sleepFor(generationSeconds);
    // A stopped generation returns a fragment, "Pol" for "Polished.", so a test can tell whether
    // the caller wrongly used it.
    co_return stop.stop_requested() ? answer.left(3) : answer;
}

Async<std::shared_ptr<const LanguageModelContainer>>
FakeLanguageModelRuntime::load(LanguageModelConfiguration configuration)
{
    // Counted before the wait and the scripted failure, so failed loads count too.
    ++loads;
    lastConfiguration = configuration;
    co_await sleepFor(loadSeconds);
    if (loadError)
        throw std::runtime_error(loadError->toStdString());
    co_return model;
}
