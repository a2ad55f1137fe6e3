#pragma once

#include "SoftwareUpdate/AppImageInstallation.h"
#include "SoftwareUpdate/AppcastItem.h"
#include "SoftwareUpdate/SignatureVerifier.h"
#include "SoftwareUpdate/UpdateError.h"
#include "SoftwareUpdate/UpdaterConfiguration.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace SoftwareUpdate {

class HttpsTransfer;
class UpdaterScheduler;
class UpdaterStorage;
class UserDriver;

// Checks the appcast feed, offers a newer version, downloads it over HTTPS, verifies its
// Ed25519 signature with the build's key before anything else touches it, and installs it
// in the AppImage's place. It never installs a version that is not newer than the running
// one. One check or update runs at a time; everything happens on the thread that owns the
// updater, but for reading the feed, which a worker thread does, and the user interface is
// the driver's.
class Updater : public QObject {
    Q_OBJECT

public:
    Updater(UpdaterConfiguration configuration, AppImageInstallation installation, UserDriver& driver,
            UpdaterStorage& storage, UpdaterScheduler& scheduler, QObject* parent = nullptr);
    ~Updater() override;

    // Checks the configuration and, with automatic checks on, schedules them: the first at
    // once when the last check lies an interval or more back (or never happened), else when
    // the interval is over; the end of each check schedules the next.
    void start();
    // Whether a check can begin: the updater started with a usable configuration and no
    // check or update runs.
    bool canCheckForUpdates() const;
    // The check the user asked for: every outcome is shown, an unusable configuration too.
    void checkForUpdates();
    // The automatic check: it speaks up only to offer an update the user has not skipped.
    void checkForUpdatesInBackground();

    const AppImageInstallation& installation() const { return installation_; }

signals:
    // The user chose to restart into the installed update.
    void restartRequested();
    // A check, with whatever update it led to, has ended.
    void sessionEnded();

private:
    enum class Phase { idle, checking, choosing, downloading, installed };

    void beginCheck(bool userInitiated);
    // The newest update a feed offers, or why the feed cannot be read.
    struct FeedReading {
        std::optional<AppcastItem> update;
        std::optional<UpdateError> error;
    };

    void cancelCheck();
    void onFeedFetched();
    void readFeed();
    void onFeedRead(const FeedReading& reading);
    void offer(const AppcastItem& update);
    void download(const AppcastItem& update);
    void onArchiveFetched(const AppcastItem& update);
    void verifyAndInstall(const AppcastItem& update);
    void fail(const UpdateError& error);
    void endSession();
    void recordCheck();
    void scheduleNextCheck();
    std::optional<UpdateError> configurationError() const;
    // The action, run only while this updater lives and the session that made it is current.
    std::function<void()> inSession(std::function<void()> action);
    template <typename Argument> std::function<void(Argument)> inSession(std::function<void(Argument)> action);

    UpdaterConfiguration configuration_;
    AppImageInstallation installation_;
    UserDriver& driver_;
    UpdaterStorage& storage_;
    UpdaterScheduler& scheduler_;
    QNetworkAccessManager network_;
    std::optional<SignatureVerifier> verifier_;
    bool started_ = false;
    quint64 scheduledCheck_ = 0;

    Phase phase_ = Phase::idle;
    quint64 session_ = 0;
    bool userInitiated_ = false;
    std::unique_ptr<HttpsTransfer> transfer_;
    QBuffer feed_;
    std::unique_ptr<QTemporaryFile> staged_;
};

} // namespace SoftwareUpdate
