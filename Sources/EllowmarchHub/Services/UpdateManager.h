#pragma once

#include "EllowmarchHub/Services/DefaultsUpdaterStorage.h"
#include "EllowmarchHub/Services/MainUpdaterScheduler.h"
#include "EllowmarchHub/Services/UpdateAlerts.h"
#include "SoftwareUpdate/AppImageInstallation.h"
#include "SoftwareUpdate/UpdaterConfiguration.h"

#include <QObject>

#include <memory>
#include <optional>

namespace SoftwareUpdate {
class Updater;
}

// Connects the program to its updater. Running from an installed AppImage, it starts the
// updater at once, which from then on checks the feed daily on its own, and hands it the
// checks the user asks for; otherwise it explains in an alert why there are no updates.
// Main thread only.
class UpdateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // Made on first use with the AppImage this process runs from, if any, and kept until the
    // process ends.
    static UpdateManager& shared();

    explicit UpdateManager(std::optional<SoftwareUpdate::AppImageInstallation> installation,
                           SoftwareUpdate::UpdaterConfiguration configuration = buildConfiguration());
    ~UpdateManager() override;

    // Whether the updater could check when it was made; not followed afterwards.
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    void checkForUpdates();

    // Why a program not started from an AppImage has no updates, in the user's language.
    static QString unavailableReason();

    // The feed, key and version this build was made with; daily automatic checks.
    static SoftwareUpdate::UpdaterConfiguration buildConfiguration();

signals:
    void canCheckForUpdatesChanged();

private:
    void restartIntoUpdate();

    UpdateAlerts alerts_;
    DefaultsUpdaterStorage storage_;
    MainUpdaterScheduler scheduler_;
    std::unique_ptr<SoftwareUpdate::Updater> updater_;
    bool canCheckForUpdates_ = false;
};
