/*
 * Formats and runs prompts against one shared loaded model: prepare works on the calling thread,
 * while generate moves the long computation to a worker and gathers its pieces into one string.
 */
#include "LocalInference/LocalLanguageModelContainer.h"

#include "Base/Worker.h"
#include "LanguageModel/ModelContainer.h"

LocalLanguageModelContainer::LocalLanguageModelContainer(std::shared_ptr<const LanguageModel::ModelContainer> model)
    : model_(std::move(model))
{
}

std::vector<int> LocalLanguageModelContainer::prepare(const QString& system, const QString& user) const
{
    return model_->prepare(system.toStdString(), user.toStdString());
}

Async<QString> LocalLanguageModelContainer::generate(std::vector<int> input,
                                                     LanguageModel::GenerationParameters parameters,
                                                     std::stop_token stop) const
{
    // The lambda holds its own reference to the model and the stop token, so generation doesn't
    // depend on this container still existing.
    auto work = onWorker([model = model_, input = std::move(input), parameters, stop] {
        std::string text;
        model->generate(
            input, parameters, [&](std::string_view piece) { text.append(piece); }, stop);
        return QString::fromStdString(text);
    });
    co_return co_await work;
}
