#include "Base/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

TEST(UserDefaults, ValuesReadBackOnlyAsTheTypeTheyWereStoredWith)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Ellowmarch/settings.json");
    {
        UserDefaults defaults(path);
        defaults.setBool("flag", true);
        defaults.setInteger("count", 9007199254740993LL);
        defaults.setDouble("x", 0.25);
        defaults.setString("name", "ä€😀");
        defaults.setStringList("list", {"com.example", ""});
        defaults.setData("blob", QByteArray("\x00\x01\xff", 3));
    }
    UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.boolValue("flag"), true);
    EXPECT_EQ(reloaded.integer("count"), 9007199254740993LL);
    EXPECT_EQ(reloaded.doubleValue("x"), 0.25);
    EXPECT_EQ(reloaded.string("name"), QString("ä€😀"));
    EXPECT_EQ(reloaded.stringList("list"), QStringList({"com.example", ""}));
    EXPECT_EQ(reloaded.data("blob"), QByteArray("\x00\x01\xff", 3));

    EXPECT_FALSE(reloaded.string("flag"));
    EXPECT_FALSE(reloaded.boolValue("name"));
    EXPECT_FALSE(reloaded.stringList("name"));
    EXPECT_FALSE(reloaded.data("name"));
    EXPECT_FALSE(reloaded.integer("x"));
    EXPECT_EQ(reloaded.doubleValue("count"), 9007199254740992.0);
    EXPECT_FALSE(reloaded.boolValue("missing"));
}

TEST(UserDefaults, WritesAPrivateFileAndSignalsEachChange)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Ellowmarch/settings.json");
    UserDefaults defaults(path);
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.setString("a", "1");
    defaults.remove("a");
    defaults.remove("a");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "a");
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0);
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({"*.tmp", "*~"}, QDir::Files).isEmpty());
}

TEST(UserDefaults, CorruptFileIsMovedAsideAndNeverOverwritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.json");
    const QByteArray garbage = "{\"ellowmarch_language\": {\"type\": \"string\", \"val";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains("ellowmarch_language"));
    const QString aside = defaults.movedAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    defaults.setBool("fresh", true);

    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_EQ(UserDefaults(path).boolValue("fresh"), true);
}

TEST(UserDefaults, InMemoryDefaultsTouchNoFile)
{
    UserDefaults defaults;
    defaults.setInteger("n", -3);
    EXPECT_EQ(defaults.integer("n"), -3);
    UserDefaults::setStandard(&defaults);
    EXPECT_EQ(&UserDefaults::standard(), &defaults);
    UserDefaults::setStandard(nullptr);
}

} // namespace
