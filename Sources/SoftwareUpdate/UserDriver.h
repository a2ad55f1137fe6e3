#pragma once

#include "SoftwareUpdate/AppcastItem.h"
#include "SoftwareUpdate/UpdateError.h"

#include <functional>

namespace SoftwareUpdate {

// The updater's user interface. The updater calls it on its own thread and goes on when a
// reply function is called; a reply may come at once or later.
class UserDriver {
public:
    enum class Choice { install, later, skip };

    virtual ~UserDriver() = default;

    // A check the user asked for runs; cancel ends it quietly.
    virtual void showCheckingForUpdates(std::function<void()> cancel) = 0;
    // The check the user asked for found nothing newer than the running version.
    virtual void showUpToDate(const QString& runningVersion) = 0;
    virtual void showUpdateFound(const AppcastItem& update, const QString& runningVersion,
                                 std::function<void(Choice)> reply) = 0;
    // The archive is being fetched; cancel ends the download and removes what arrived.
    virtual void showDownloadStarted(const AppcastItem& update, std::function<void()> cancel) = 0;
    // Bytes received and expected (-1 when unknown).
    virtual void showDownloadProgress(qint64 received, qint64 expected) = 0;
    // Ends what showCheckingForUpdates or showDownloadStarted put on screen.
    virtual void dismissProgress() = 0;
    virtual void showError(const UpdateError& error) = 0;
    // The update is in place; reply true to restart the program now.
    virtual void showInstalled(const AppcastItem& update, std::function<void(bool restartNow)> reply) = 0;
};

} // namespace SoftwareUpdate
