#pragma once

#include "SoftwareUpdate/UserDriver.h"

#include <QPointer>
#include <QProgressDialog>

// The windows of the software update: the answers of a check, the offer of a new version
// with its release notes, errors and the restart question as alerts, and one progress window
// with a cancel button while a check or a download runs. English or German as the interface.
class UpdateAlerts final : public SoftwareUpdate::UserDriver {
public:
    ~UpdateAlerts() override;

    void showCheckingForUpdates(std::function<void()> cancel) override;
    void showUpToDate(const QString& runningVersion) override;
    void showUpdateFound(const SoftwareUpdate::AppcastItem& update, const QString& runningVersion,
                         std::function<void(Choice)> reply) override;
    void showDownloadStarted(const SoftwareUpdate::AppcastItem& update, std::function<void()> cancel) override;
    void showDownloadProgress(qint64 received, qint64 expected) override;
    void dismissProgress() override;
    void showError(const SoftwareUpdate::UpdateError& error) override;
    void showInstalled(const SoftwareUpdate::AppcastItem& update, std::function<void(bool restartNow)> reply) override;

    // The progress window while one is shown.
    QProgressDialog* progressWindow() const { return progress_; }

    // What an error means to the user, in the interface language.
    static QString errorMessage(SoftwareUpdate::UpdateError::Kind kind);

private:
    void showProgress(const QString& text, std::function<void()> cancel);

    QPointer<QProgressDialog> progress_;
};
