/*
 * Owns the updater and links it to the program's alerts, storage, scheduler and restart. Whether
 * an updater exists is settled once, in the constructor, and checkForUpdates goes by that.
 */
#include "EllowmarchHub/Services/UpdateManager.h"

#include "Base/BuildInfo.h"
#include "Platform/Alerts.h"
#include "SoftwareUpdate/Updater.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QCoreApplication>

UpdateManager& UpdateManager::shared()
{
    // Held by a pointer that is never deleted, so no destructor runs during static destruction,
    // after the application object is gone.
    static UpdateManager* const instance = new UpdateManager(SoftwareUpdate::AppImageInstallation::current());
    return *instance;
}

UpdateManager::UpdateManager(std::optional<SoftwareUpdate::AppImageInstallation> installation,
                             SoftwareUpdate::UpdaterConfiguration configuration)
{
    if (!installation)
        return;
    // The three helpers are declared before updater_, so they are destroyed after it.
    updater_ = std::make_unique<SoftwareUpdate::Updater>(std::move(configuration), std::move(*installation), alerts_,
                                                         storage_, scheduler_);
    // Connected before start(), so a restart requested from then on is not missed.
    connect(updater_.get(), &SoftwareUpdate::Updater::restartRequested, this, &UpdateManager::restartIntoUpdate);
    updater_->start();
    canCheckForUpdates_ = updater_->canCheckForUpdates();
}

// Defined here because unique_ptr needs the complete Updater type to delete it, and the header
// only declares it.
UpdateManager::~UpdateManager() = default;

SoftwareUpdate::UpdaterConfiguration UpdateManager::buildConfiguration()
{
    return {QUrl(QString::fromUtf8(BuildInfo::updateFeedUrl)), QString::fromUtf8(BuildInfo::updatePublicKey),
            QString::fromUtf8(BuildInfo::version)};
}

QString UpdateManager::unavailableReason()
{
    return EllowmarchL10n::tr("Updates are only available when Ellowmarch runs as an AppImage.",
                              "Updates sind nur verfügbar, wenn Ellowmarch als AppImage läuft.");
}

void UpdateManager::checkForUpdates()
{
    if (updater_) {
        updater_->checkForUpdates();
        return;
    }
    Alert alert;
    alert.message = EllowmarchL10n::tr("Update Check", "Update-Prüfung");
    alert.informativeText = unavailableReason();
    alert.buttons = {QStringLiteral("OK")};
    Alerts::shared().runModal(alert);
}

void UpdateManager::restartIntoUpdate()
{
    // Arranged first, with this process's id, because quit() sets the ending of the program in
    // motion.
    updater_->installation().relaunchAfterExit(QCoreApplication::applicationPid());
    QCoreApplication::quit();
}
