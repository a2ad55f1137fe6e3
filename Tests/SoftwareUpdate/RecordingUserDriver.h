/*
 * Stands in for the user in updater tests: a test sets the public choices before it starts the
 * updater and reads the recorded lines afterwards.
 */
#pragma once

#include "SoftwareUpdate/UserDriver.h"

#include <QStringList>

#include <optional>

// Records what the updater would show, as short lines ("found 1.2", "error signatureInvalid"),
// and answers with the choices the test set.
class RecordingUserDriver final : public SoftwareUpdate::UserDriver {
public:
    void showCheckingForUpdates(std::function<void()> cancel) override;
    void showUpToDate(const QString& runningVersion) override;
    void showUpdateFound(const SoftwareUpdate::AppcastItem& update, const QString& runningVersion,
                         std::function<void(Choice)> reply) override;
    void showDownloadStarted(const SoftwareUpdate::AppcastItem& update, std::function<void()> cancel) override;
    void showDownloadProgress(qint64 received, qint64 expected) override;
    void dismissProgress() override;
    void showError(const SoftwareUpdate::UpdateError& error) override;
    void showInstalled(const SoftwareUpdate::AppcastItem& update, std::function<void(bool restartNow)> reply) override;

    // By default the user installs the update, doesn't restart and lets the download finish.
    Choice choice = Choice::install;
    bool restartNow = false;
    bool cancelDownload = false;

    // Grows in call order and is never cleared here, so a test can compare the whole sequence.
    QStringList shown;
    // This and error hold the latest value only and are empty until the first call.
    std::optional<SoftwareUpdate::AppcastItem> offered;
    std::optional<SoftwareUpdate::UpdateError> error;

private:
    // Set when a download starts and emptied once used.
    std::function<void()> cancelDownload_;
};
