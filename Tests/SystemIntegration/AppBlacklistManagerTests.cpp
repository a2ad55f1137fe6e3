#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString key = SettingsKeys::appBlacklist;

class AppBlacklistManagerTest : public testing::Test {
protected:
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    QUrl desktopFile(const QString& fileName, const QByteArray& contents)
    {
        const QString path = folder.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return QUrl::fromLocalFile(path);
    }

    InMemoryLogStore log;
    UserDefaults defaults;
    QTemporaryDir folder;
};

TEST_F(AppBlacklistManagerTest, FirstLaunchListsTheBuiltInEntriesSortedWithoutWritingThem)
{
    AppBlacklistManager manager(defaults);
    EXPECT_EQ(
        manager.allBlacklistedApps(),
        QStringList({"1Password", "Bitwarden", "KeePassXC", "com.1password.1password", "com.agilebits.onepassword",
                     "com.apple.keychainaccess", "com.bitwarden.desktop", "kwalletmanager5",
                     "org.gnome.seahorse.Application", "org.kde.kwalletmanager5", "org.keepassxc.KeePassXC"}));
    EXPECT_FALSE(defaults.contains(key));
}

TEST_F(AppBlacklistManagerTest, AValueOfAnotherTypeCountsAsAbsent)
{
    defaults.setString(key, "com.example.app");
    AppBlacklistManager manager(defaults);
    EXPECT_EQ(manager.allBlacklistedApps().size(), 11);
}

TEST_F(AppBlacklistManagerTest, RemovingEveryEntryPersistsAnEmptyListThatTheNextLaunchKeeps)
{
    {
        AppBlacklistManager manager(defaults);
        for (const QString& entry : manager.allBlacklistedApps())
            manager.remove(entry);
    }
    EXPECT_EQ(defaults.stringList(key), QStringList());
    AppBlacklistManager relaunched(defaults);
    EXPECT_TRUE(relaunched.allBlacklistedApps().isEmpty());
    EXPECT_FALSE(relaunched.isBlacklisted("com.bitwarden.desktop"));
}

TEST_F(AppBlacklistManagerTest, MatchingIgnoresCaseAndTrimsEntriesAndFollowsTheReverseDomainHierarchy)
{
    AppBlacklistManager manager(defaults);
    manager.add(" Com.Example.App ");
    manager.add("com.example");
    const std::vector<std::pair<std::optional<QString>, bool>> cases = {
        {std::nullopt, false},
        {"", false},
        {"COM.BITWARDEN.DESKTOP", true},
        {"com.bitwarden.desktopx", false},
        {"com.1password.1password.helper", true},
        {"com.example.app", true},
        {"com.example.app.agent", true},
        {"com.example.editor", true},
        {"com.examples", false},
        {"org.example", false},
        // The identifier itself is not trimmed.
        {" com.bitwarden.desktop", false},
    };
    for (const auto& [identifier, blocked] : cases) {
        SCOPED_TRACE(identifier.value_or("<none>").toStdString());
        EXPECT_EQ(manager.isBlacklisted(identifier), blocked);
    }
    const QStringList suppressed = log.messages("AppBlacklist").mid(2);
    EXPECT_EQ(suppressed.size(), 5);
    EXPECT_EQ(suppressed.first(), "Diktat unterdrückt für geblacklistete App: <private>");
}

TEST_F(AppBlacklistManagerTest, EntriesAreStoredAndRemovedExactlyAsGiven)
{
    AppBlacklistManager manager(defaults);
    int writes = 0;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& changed) { writes += changed == key; });
    manager.add("com.example.app");
    manager.add("com.example.app");
    manager.add("Com.Example.App");
    manager.add(" padded ");
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(manager.allBlacklistedApps().filter("xample").size(), 2);

    manager.remove("padded");
    EXPECT_TRUE(manager.isBlacklisted("padded"));
    manager.remove(" padded ");
    EXPECT_FALSE(manager.isBlacklisted("padded"));
    EXPECT_EQ(writes, 6);

    AppBlacklistManager relaunched(defaults);
    EXPECT_EQ(relaunched.allBlacklistedApps(), manager.allBlacklistedApps());
    const QStringList sorted = relaunched.allBlacklistedApps();
    EXPECT_LT(sorted.indexOf("Com.Example.App"), sorted.indexOf("com.1password.1password")) << "capitals sort first";
}

TEST_F(AppBlacklistManagerTest, AddingAnApplicationFileUsesItsDesktopIdAndBestName)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    AppBlacklistManager manager(defaults);

    const auto localized = manager.addFrom(desktopFile(
        "org.keepassxc.KeePassXC.desktop", "[Desktop Entry]\nType=Application\nName=KeePassXC\nName[de]=KeePassXC "
                                           "Tresor\n[Desktop Action x]\nName=Other\n"));
    ASSERT_TRUE(localized);
    EXPECT_EQ(localized->bundleId, "org.keepassxc.KeePassXC");
    EXPECT_EQ(localized->name, "KeePassXC Tresor");
    EXPECT_TRUE(manager.isBlacklisted("org.keepassxc.keepassxc"));

    const auto plain = manager.addFrom(desktopFile("vault.desktop", "[Desktop Entry]\nName=Vault\n"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "Vault");

    const auto unnamed = manager.addFrom(desktopFile("com.example.Safe.desktop", "[Desktop Entry]\nExec=safe\n"));
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "com.example.Safe");
}

TEST_F(AppBlacklistManagerTest, AFileThatIsNoApplicationAddsNothing)
{
    AppBlacklistManager manager(defaults);
    EXPECT_FALSE(manager.addFrom(QUrl::fromLocalFile(folder.path())));
    EXPECT_FALSE(manager.addFrom(desktopFile("notes.txt", "[Desktop Entry]\nName=Notes\n")));
    EXPECT_FALSE(manager.addFrom(desktopFile("broken.desktop", "just text\n")));
    EXPECT_FALSE(manager.addFrom(QUrl::fromLocalFile(folder.filePath("missing.desktop"))));
    EXPECT_FALSE(defaults.contains(key));
}

} // namespace
