#pragma once

#include "ModelHub/RequestSubject.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace ModelHub {

// One file to fetch into a staging file, check and move into place.
struct TransferJob {
    RequestSubject subject; // repository, revision and file, for messages
    QUrl url;
    QString stagingPath;
    qint64 size = 0;
    QString sha256;    // the content's expected SHA-256, or empty
    QString gitBlobId; // else the expected git blob id
    // Moves the verified staging file into place; may fail with HubError.
    std::function<void()> install;
};

} // namespace ModelHub
