/*
 * Checks how typed settings are kept as JSON, saved on a writing thread and recovered when the
 * file cannot be read or written. A change is visible in memory at once and reaches the disk
 * later, so a test calls waitForPendingWrites() or destroys the object before it looks at the
 * file. Log stores are created before the defaults they watch, because loading can already report
 * something. The writer can be replaced, which lets tests hold or slow down a save.
 */
#include "Base/UserDefaults.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/FileSizeLimit.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(UserDefaults, ValuesReadBackOnlyAsTheTypeTheyWereStoredWith)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Ellowmarch/settings.json");
    {
        UserDefaults defaults(path);
        defaults.setBool("flag", true);
        // This is 2^53 + 1, the first whole number a double cannot hold. It comes back intact only
        // if it is never stored as a JSON number read through a double.
        defaults.setInteger("count", 9007199254740993LL);
        defaults.setDouble("x", 0.25);
        defaults.setString("name", "ä€😀");
        defaults.setStringList("list", {"com.example", ""});
        // The length is given because the bytes begin with a zero, which would otherwise end the
        // literal.
        defaults.setData("blob", QByteArray("\x00\x01\xff", 3));
    }
    // The first object is gone by now, and its destruction has put the changes on disk.
    UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.boolValue("flag"), true);
    EXPECT_EQ(reloaded.integer("count"), 9007199254740993LL);
    EXPECT_EQ(reloaded.doubleValue("x"), 0.25);
    EXPECT_EQ(reloaded.string("name"), QString("ä€😀"));
    EXPECT_EQ(reloaded.stringList("list"), QStringList({"com.example", ""}));
    EXPECT_EQ(reloaded.data("blob"), QByteArray("\x00\x01\xff", 3));

    // A value of another type reads as absent, not as a converted or default value.
    EXPECT_FALSE(reloaded.string("flag"));
    EXPECT_FALSE(reloaded.boolValue("name"));
    EXPECT_FALSE(reloaded.stringList("name"));
    EXPECT_FALSE(reloaded.data("name"));
    EXPECT_FALSE(reloaded.integer("x"));
    // An integer may be read as a double, though not the reverse. The stored 9007199254740993 is
    // rounded to the nearest double, 9007199254740992.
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
    // Nothing is left to remove, so this call sends no signal and the count stays at 2.
    defaults.remove("a");
    defaults.waitForPendingWrites();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "a");
    // The mask covers Qt's permission bits for group and others; the file and its folder must
    // grant them nothing.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0);
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({"*.tmp", "*~"}, QDir::Files).isEmpty());
}

// A failed ASSERT leaves this helper but not the calling test, which goes on with the failure
// recorded.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// against contents that are not empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whatever keeps the file from being read, the settings start empty, the file keeps its
// contents beside the new one and the log says what happened.
TEST(UserDefaults, AFileThatCannotBeReadIsMovedAsideAndNeverOverwritten)
{
    const QByteArray garbage = "{\"ellowmarch_language\": {\"type\": \"string\", \"val";
    const QByteArray stored = R"({"ellowmarch_language": {"type": "string", "value": "de"}})";
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        QByteArray keptContents; // empty for a folder
    };
    const std::vector<Case> cases{
        {"not JSON", [&](const QString& path) { writeFile(path, garbage); }, garbage},
        {"not readable",
         [&](const QString& path) {
             writeFile(path, stored);
             // Leaves the owner the right to write but not to read, so the file exists and opening
             // it for reading fails.
             QFile::setPermissions(path, QFile::WriteOwner);
         },
         stored},
        {"a folder", [](const QString& path) { QDir().mkpath(path + "/inside"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.json");
        c.make(path);
        if (QString(c.name) == "not readable" && QFile(path).open(QIODevice::ReadOnly))
            continue; // the superuser reads it all the same
        InMemoryLogStore log;
        UserDefaults defaults(path);
        // Loading has already happened in the constructor: the settings are empty and the old file
        // has its new name.
        EXPECT_FALSE(defaults.contains("ellowmarch_language"));
        const QString aside = defaults.movedAsidePath();
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_EQ(log.messages("UserDefaults").size(), 1);
        defaults.setBool("fresh", true);
        defaults.waitForPendingWrites();

        // A second object reads the path afresh, which shows that the new file was written where
        // the old one stood.
        EXPECT_EQ(UserDefaults(path).boolValue("fresh"), true);
        // The moved file kept its permissions, so the unreadable one must be opened up before its
        // contents can be compared.
        QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
        if (c.keptContents.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(aside + "/inside"));
        else
            EXPECT_EQ(contentsOf(aside), c.keptContents);
    }
}

TEST(UserDefaults, AnUnreadableFileThatCannotBeMovedIsNeverWrittenOver)
{
    QTemporaryDir folder;
    // So long a name that the moved-aside name would be too long for the file system.
    const QString path = folder.filePath("settings" + QString(230, u'x') + ".json");
    // The name has 8 + 230 + 5 = 243 characters, which still fits the usual limit of 255, so the
    // file itself can be created.
    writeFile(path, "not JSON");
    InMemoryLogStore log;
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.movedAsidePath().isEmpty());
    defaults.setBool("fresh", true);
    defaults.waitForPendingWrites();
    // The change still counts in memory for this run, although the file is left alone.
    EXPECT_EQ(defaults.boolValue("fresh"), true);
    EXPECT_EQ(contentsOf(path), "not JSON");
    EXPECT_EQ(log.messages("UserDefaults").size(), 1);
}

TEST(UserDefaults, AFailedSaveIsLoggedAndMadeGoodByTheNextChange)
{
    QTemporaryDir folder;
    const QString blocker = folder.filePath("Ellowmarch");
    const QString path = blocker + "/settings.json";
    // A plain file of that name keeps the settings folder from being created, so the first save
    // must fail.
    writeFile(blocker, "a file where the folder should be");
    InMemoryLogStore log;
    UserDefaults defaults(path);
    defaults.setString("first", "lost for now");
    defaults.waitForPendingWrites();
    EXPECT_EQ(log.messages("UserDefaults").size(), 1);

    QFile::remove(blocker);
    // A save writes the whole set of settings, so this change also carries the first one to disk.
    defaults.setString("second", "saved");
    defaults.waitForPendingWrites();
    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.string("first"), QString("lost for now"));
    EXPECT_EQ(reloaded.string("second"), QString("saved"));
    // The save that worked adds no message to the one from the failure.
    EXPECT_EQ(log.messages("UserDefaults").size(), 1);
}

// A full disk cuts the write short; Qt would rename the cut-off file over the settings and
// has no reason to give. The file keeps its last complete state and the log says why.
TEST(UserDefaults, ASaveTheDiskCutsShortKeepsTheFileAndLogsTheSystemsReason)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.json");
    InMemoryLogStore log;
    UserDefaults defaults(path);
    defaults.setString("kept", "saved");
    defaults.waitForPendingWrites();
    const QByteArray saved = contentsOf(path);
    {
        // Eight more bytes than the saved file cannot hold the new entry, as its value "not saved"
        // alone has nine. The wait stays inside the scope so that the write meets the limit.
        const FileSizeLimit limit(saved.size() + 8);
        defaults.setString("added", "not saved");
        defaults.waitForPendingWrites();
    }
    EXPECT_EQ(contentsOf(path), saved);
    // The path is masked like other dynamic strings, while the system's reason stays readable.
    EXPECT_EQ(
        log.messages("UserDefaults"),
        QStringList{"The settings could not be saved to <private> (File too large); the next change tries again"});
    // The cut-off temporary file must be gone too.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"settings.json"});
}

// A save writes "settings.json.XXXXXX" and renames it over the file; one killed in between
// leaves that behind. Only such names go, files of other names stay.
TEST(UserDefaults, LeftoversOfInterruptedSavesAreRemovedAtLoad)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString path = dir.filePath("settings.json");
    writeFile(path, R"({"kept": {"type": "bool", "value": true}})");
    const QStringList leftovers{"settings.json.AbC12z", "settings.json.qwErty"};
    // Near misses: a longer suffix, one of three letters, one with an underscore, another base
    // name, and seven letters where a leftover has six.
    const QStringList others{"settings.json.corrupt-20260105-090000-000", "settings.json.bak", "settings.json.ab_12z",
                             "history.json.AbC12z", "settings.json.AbC12zz"};
    for (const QString& name : leftovers + others)
        writeFile(dir.filePath(name), "{}");

    // The cleanup is part of loading, so the folder can be checked right after construction.
    const UserDefaults defaults(path);
    EXPECT_EQ(defaults.boolValue("kept"), true);
    QStringList remaining = dir.entryList(QDir::Files);
    remaining.removeOne("settings.json");
    QStringList expected = others;
    expected.sort();
    remaining.sort();
    EXPECT_EQ(remaining, expected);
}

// Writes made on the writing thread, each held until the test lets it finish.
class HeldWrites {
public:
    // The returned function refers to this object, so the object must outlive the defaults that
    // use it. It records the contents, reports success and touches no disk.
    UserDefaults::FileWriter writer()
    {
        return [this](const QString&, const QByteArray& contents, QString*) {
            std::unique_lock lock(mutex_);
            written_.push_back(QJsonDocument::fromJson(contents).object());
            changed_.notify_all();
            // The write has already counted itself, so with released_ at 0 the first one blocks.
            // Waiting gives up the mutex, which lets awaitWrite() and written() in meanwhile.
            changed_.wait(lock, [this] { return released_ >= written_.size(); });
            return true;
        };
    }

    // Waits until the write with this number (from 1) has begun.
    void awaitWrite(std::size_t number)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return written_.size() >= number; });
    }

    void releaseAll()
    {
        std::lock_guard lock(mutex_);
        // The largest value lets later writes pass as well, not just the one being held.
        released_ = std::numeric_limits<std::size_t>::max();
        changed_.notify_all();
    }

    std::vector<QJsonObject> written()
    {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    // Serves both directions, a write that has begun and a release, hence notify_all() and a
    // predicate in each wait.
    std::condition_variable changed_;
    std::vector<QJsonObject> written_;
    std::size_t released_ = 0;
};

// A change does not wait for the disk: while the first write is held, later changes return at
// once, and all of them reach the file together in one more write.
TEST(UserDefaults, ChangesMadeDuringAWriteGoIntoTheFileTogetherInTheNextOne)
{
    QTemporaryDir folder;
    // Declared before the defaults, so it is destroyed after them and their writer never refers to
    // a dead object.
    HeldWrites writes;
    UserDefaults defaults(folder.filePath("settings.json"), writes.writer());
    defaults.setString("text", "a");
    // Without this wait the later changes could still join the first write, and its contents would
    // not be certain.
    writes.awaitWrite(1);
    for (const char* text : {"ab", "abc", "abcd"})
        defaults.setString("text", text);
    defaults.setBool("flag", true);
    // The flag comes and goes while the first write is held, so it must not show up in the second.
    defaults.remove("flag");
    EXPECT_EQ(defaults.string("text"), QString("abcd"));

    writes.releaseAll();
    defaults.waitForPendingWrites();
    const std::vector<QJsonObject> written = writes.written();
    // Five changes were made during the first write, and they cost one more write in all.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["text"]["value"].toString(), "a");
    EXPECT_EQ(written[1]["text"]["value"].toString(), "abcd");
    EXPECT_EQ(written[1].keys(), QStringList{"text"});
}

// What the program changed in its last moments is in the file once it has waited for the
// writes, as it does when it ends, and once the defaults are gone.
TEST(UserDefaults, WaitingForTheWritesAndDestroyingTheDefaultsLeaveEveryChangeInTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.json");
    // The delay makes it likely that a save is still under way when the next change, the wait or
    // the destructor comes.
    const UserDefaults::FileWriter slowly = [](const QString& file, const QByteArray& contents, QString* error) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return FileLocations::writePrivateFile(file, contents, error);
    };
    {
        UserDefaults defaults(path, slowly);
        defaults.setString("text", "first");
        defaults.setString("text", "last before waiting");
        defaults.waitForPendingWrites();
        EXPECT_EQ(UserDefaults(path).string("text"), QString("last before waiting"));
        // No wait follows: the destructor at the end of the scope has to bring this change to
        // disk.
        defaults.setString("text", "last");
    }
    EXPECT_EQ(UserDefaults(path).string("text"), QString("last"));
}

TEST(UserDefaults, InMemoryDefaultsTouchNoFile)
{
    UserDefaults defaults;
    defaults.setInteger("n", -3);
    EXPECT_EQ(defaults.integer("n"), -3);
    UserDefaults::setStandard(&defaults);
    EXPECT_EQ(&UserDefaults::standard(), &defaults);
    // The standard instance is a local here, so the pointer must be cleared before it goes out of
    // scope.
    UserDefaults::setStandard(nullptr);
}

} // namespace
