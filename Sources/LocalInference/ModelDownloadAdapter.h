#pragma once

#include "ModelHub/Progress.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace ModelHub {
class HubClient;
}

// The language-model runtime's downloader: a snapshot of a model repository from the model
// hub, through its client and into its standard cache.
class ModelDownloadAdapter {
public:
    explicit ModelDownloadAdapter(std::shared_ptr<const ModelHub::HubClient> upstream);

    // The local folder of the repository's files that match the patterns, at the revision
    // (none: "main"), at most 8 downloads at a time, every progress report forwarded.
    // Blocks: call it from a worker thread. Throws ModelHub::HubError; an id that is not a
    // repository id fails as invalidRepositoryId with the id in the message.
    QString download(const QString& repositoryId, const std::optional<QString>& revision, const QStringList& patterns,
                     ModelHub::ProgressHandler progress) const;

private:
    std::shared_ptr<const ModelHub::HubClient> upstream_;
};
