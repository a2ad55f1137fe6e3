/*
 * Loads a language model in a single worker task: the hub client supplies a local snapshot folder,
 * the tokenizer and the weights are read from that folder, and the result is wrapped as a
 * LanguageModelContainer. cacheFolder works out a repository's place in the cache without
 * downloading anything.
 */
#include "LocalInference/LocalLanguageModelRuntime.h"

#include "Base/Worker.h"
#include "LanguageModel/ModelContainer.h"
#include "LocalInference/LocalLanguageModelContainer.h"
#include "LocalInference/ModelDownloadAdapter.h"
#include "LocalInference/TokenizerLoadAdapter.h"
#include "ModelHub/HubCache.h"
#include "ModelHub/HubClient.h"

const QStringList LocalLanguageModelRuntime::modelFilePatterns = {
    QStringLiteral("config.json"),
    QStringLiteral("model*.safetensors"),
    QStringLiteral("model.safetensors.index.json"),
    QStringLiteral("tokenizer.json"),
    QStringLiteral("tokenizer_config.json"),
};

LocalLanguageModelRuntime::LocalLanguageModelRuntime(QString endpoint, QString cacheRoot, int threadCount)
    : endpoint_(std::move(endpoint)), cacheRoot_(std::move(cacheRoot)), threadCount_(threadCount)
{
}

QString LocalLanguageModelRuntime::cacheFolder(const LanguageModelConfiguration& configuration,
                                               const QString& cacheRoot)
{
    const std::optional<ModelHub::RepositoryId> repository = ModelHub::RepositoryId::parse(configuration.repository);
    if (!repository)
        return {};
    // The default root is filled in here because HubCache is built directly, without the hub
    // client.
    return ModelHub::HubCache(cacheRoot.isEmpty() ? ModelHub::HubCache::defaultRoot() : cacheRoot)
        .repositoryFolder(*repository);
}

Async<std::shared_ptr<const LanguageModelContainer>>
LocalLanguageModelRuntime::load(LanguageModelConfiguration configuration)
{
    // Copies of the settings are captured instead of this, so the worker doesn't touch the runtime
    // object while it downloads and loads.
    auto work = onWorker([configuration, endpoint = endpoint_, cacheRoot = cacheRoot_, threads = threadCount_] {
        const ModelDownloadAdapter downloader(std::make_shared<const ModelHub::HubClient>(endpoint, cacheRoot));
        // The empty last argument means that no progress handler is passed.
        const QString folder =
            downloader.download(configuration.repository, configuration.revision, modelFilePatterns, {});
        LanguageModel::ModelContainer::Options options;
        options.threadCount = threads;
        // Qwen3's own generation settings end at the end of text as well as at the end of a turn.
        options.extraEndTokens.push_back("<|endoftext|>");
        for (const QString& token : configuration.extraEndOfSequenceTokens)
            options.extraEndTokens.push_back(token.toStdString());
        // Declared with the interface type so that the lambda, and with it the awaited work,
        // yields the type that load returns.
        std::shared_ptr<const LanguageModelContainer> container = std::make_shared<LocalLanguageModelContainer>(
            LanguageModel::ModelContainer::load(folder.toStdString(), TokenizerLoadAdapter::load(folder), options));
        return container;
    });
    co_return co_await work;
}
