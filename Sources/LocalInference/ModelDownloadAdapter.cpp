/*
 * Checks a repository id, fills in the default revision and passes the request to the hub client's
 * snapshot call, whose folder it returns.
 */
#include "LocalInference/ModelDownloadAdapter.h"

#include "ModelHub/HubClient.h"
#include "ModelHub/HubError.h"
#include "ModelHub/RepositoryId.h"

namespace {
constexpr int concurrentDownloads = 8;
}

ModelDownloadAdapter::ModelDownloadAdapter(std::shared_ptr<const ModelHub::HubClient> upstream)
    : upstream_(std::move(upstream))
{
}

QString ModelDownloadAdapter::download(const QString& repositoryId, const std::optional<QString>& revision,
                                       const QStringList& patterns, ModelHub::ProgressHandler progress) const
{
    const std::optional<ModelHub::RepositoryId> repository = ModelHub::RepositoryId::parse(repositoryId);
    // A malformed id fails here, before the client is called.
    if (!repository) {
        throw ModelHub::HubError(ModelHub::HubError::Kind::invalidRepositoryId,
                                 QStringLiteral("\"%1\" is not a model repository id.").arg(repositoryId),
                                 {.subject = {.repository = repositoryId}});
    }
    ModelHub::DownloadOptions options;
    options.progress = std::move(progress);
    options.maximumConcurrentDownloads = concurrentDownloads;
    // The client gets the parsed id's text, not the caller's string; patterns go through
    // unchanged.
    return upstream_->snapshot(repository->text(), revision.value_or(QStringLiteral("main")), patterns, options);
}
