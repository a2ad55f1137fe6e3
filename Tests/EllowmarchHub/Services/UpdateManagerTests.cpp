/*
 * Runs the update manager with and without an installed image and watches what it schedules,
 * stores and reports. Without an image a check ends in an explaining alert and no timer is left
 * pending. With one, the automatic check starts from the virtual scheduler, while its network
 * request runs in real time and fails quietly; the same failure after a manual check is shown. The
 * fixture makes its scheduler and defaults the shared ones before a manager is built.
 */
#include "EllowmarchHub/Services/UpdateManager.h"

#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Services/DefaultsUpdaterStorage.h"
#include "Platform/Testing/FakeAlerts.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The members are complete before the constructor body hands them out, and the destructor body
// takes the defaults back before they are destroyed. Keep both steps in the bodies, or the shared
// pointer would refer to a dead object.
class UpdateManagerTest : public testing::Test {
protected:
    UpdateManagerTest()
    {
        scheduler_.makeMain();
        UserDefaults::setStandard(&defaults_);
    }

    ~UpdateManagerTest() override
    {
        UserDefaults::setStandard(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
    }

    VirtualScheduler scheduler_;
    UserDefaults defaults_;
    FakeAlerts alerts_;
};

} // namespace

TEST_F(UpdateManagerTest, WithoutAnInstalledImageEveryCheckExplainsWhy)
{
    struct Case {
        const char* language;
        QString message;
        QString explanation;
    };
    const Case cases[] = {
        {"en-US", "Update Check", "Updates are only available when Ellowmarch runs as an AppImage."},
        {"de-DE", "Update-Prüfung", "Updates sind nur verfügbar, wenn Ellowmarch als AppImage läuft."},
    };
    UpdateManager manager(std::nullopt);
    EXPECT_FALSE(manager.canCheckForUpdates());
    for (const Case& c : cases) {
        // The language changes while the same manager lives on, so its texts have to be looked up
        // at each check and not once at construction.
        PreferredLanguages::setOverride(QStringList{c.language});
        manager.checkForUpdates();
        const Alert& alert = alerts_.shown().constLast();
        EXPECT_EQ(alert.style, Alert::Style::informational);
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(alert.informativeText, c.explanation);
        EXPECT_EQ(alert.buttons, QStringList{"OK"});
    }
    EXPECT_EQ(alerts_.shown().size(), 2);
    // No automatic check may be waiting where no update could be installed.
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

TEST_F(UpdateManagerTest, FromAnInstalledImageTheUpdaterChecksDailyOnItsOwn)
{
    QTemporaryDir folder;
    // An empty file at this path is enough, because nothing here gets as far as replacing it.
    const QString image = folder.filePath("Ellowmarch.AppImage");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Nothing listens on port 1: every check fails at once.
    const SoftwareUpdate::UpdaterConfiguration configuration{
        QUrl("https://127.0.0.1:1/appcast.xml"), QString::fromLatin1(QByteArray(32, 'k').toBase64()), "1.0"};

    UpdateManager manager(SoftwareUpdate::AppImageInstallation(image), configuration);
    EXPECT_TRUE(manager.canCheckForUpdates());

    scheduler_.runUntilIdle();
    // The scheduler's virtual time starts the check, but the request needs Qt's real event loop,
    // hence the wait of up to 30 seconds. The stored key is the sign that the automatic check has
    // run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return defaults_.contains(SettingsKeys::updateLastCheck); }, 30'000));
    EXPECT_TRUE(alerts_.shown().isEmpty()) << "a failed automatic check is not reported";

    // The feed is as unreachable as before; the difference is that the user asked, so this time
    // the failure must be shown.
    manager.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts_.shown().isEmpty(); }, 30'000));
    EXPECT_EQ(alerts_.shown()[0].message, "The update information could not be loaded.");
}
