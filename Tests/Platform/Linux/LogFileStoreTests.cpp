/*
 * Writes entries to log files in temporary folders and reads them back through queries. The tests
 * cover the filters, the order and number of results, rotation into a second file ending in .1, a
 * last line that was cut short, and the difference between a missing log and an unreadable one.
 */
#include "Platform/Linux/LogFileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(LogFileStore, ReadsBackBySubsystemProcessLevelAgeAndCount)
{
    QTemporaryDir folder;
    LogFileStore store(folder.filePath("logs/Ellowmarch.log"), 1 << 20, false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each call names only what differs from a matching entry; an invalid time, the default,
    // stands for now.
    auto entry = [&](LogLevel level, const QString& message, qint64 pid = 7, QString subsystem = "app.x",
                     QDateTime time = {}) {
        return LogEntry{time.isValid() ? time : now, level, subsystem, "Cat", pid, message};
    };
    store.write(entry(LogLevel::error, "old", 7, "app.x", now.addSecs(-25 * 3600)));
    store.write(entry(LogLevel::error, "e1"));
    store.write(entry(LogLevel::info, "info"));
    store.write(entry(LogLevel::fault, "f1"));
    store.write(entry(LogLevel::error, "other process", 8));
    store.write(entry(LogLevel::error, "other subsystem", 7, "org.other"));
    store.write(entry(LogLevel::error, "e2 \"quoted\"\nline"));

    // Three entries pass the filters: e1, f1 and e2. The limit of 2 keeps the newest two, and they
    // come back with the older one first. The entry "old" is 25 hours old and misses the 24-hour
    // bound.
    LogQuery query{"app.x", 7, {LogLevel::error, LogLevel::fault}, now.addSecs(-24 * 3600), 2};
    const auto entries = store.read(query).value();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "f1");
    EXPECT_EQ(entries[1].message, "e2 \"quoted\"\nline");
    EXPECT_EQ(entries[1].time.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
    // The mask covers the group and other permissions in Qt's flags: only the owner may have
    // access.
    EXPECT_EQ(QFile(folder.filePath("logs/Ellowmarch.log")).permissions() & 0x0077, 0);
}

TEST(LogFileStore, RotatesAndStillReadsTheRotatedPart)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Ellowmarch.log");
    LogFileStore store(path, 300, false);
    for (int i = 0; i < 12; ++i)
        store.write({QDateTime::currentDateTimeUtc(), LogLevel::error, "s", "c", 1, QString("entry %1").arg(i)});
    EXPECT_TRUE(QFile::exists(path + ".1"));
    // Twice the limit of 300 bytes leaves room for an entry that goes beyond it.
    EXPECT_LT(QFile(path).size(), 600);
    const auto entries = store.read({"s", 1, {}, {}, 100}).value();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().message, "entry 11");
    // The query allows 100 entries, so fewer than 12 means that rotation has dropped some for
    // good.
    EXPECT_LT(entries.size(), 12u);
}

TEST(LogFileStore, AnEntryAfterALineCutShortIsKept)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Ellowmarch.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second line stops inside a key and has no line break. An entry appended directly to it
    // would become part of the broken line and be lost with it.
    file.write(R"({"level":"error","subsystem":"s","pid":1,"message":"whole"})"
               "\n"
               R"({"level":"error","subsystem":"s","pid":1,"mess)");
    file.close();

    LogFileStore store(path, 1 << 20, false);
    store.write({QDateTime::currentDateTimeUtc(), LogLevel::error, "s", "c", 1, "after the cut"});
    const auto entries = store.read({"s", 1, {}, {}, 100}).value();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "whole");
    EXPECT_EQ(entries[1].message, "after the cut");
}

// A log never written holds no entries; one that is there but cannot be read is not taken
// for an empty one.
TEST(LogFileStore, AMissingLogIsEmptyAndAnUnreadableOneFailsTheRead)
{
    QTemporaryDir folder;
    // Empty filters, no process id and a count of -1 leave the query without any restriction.
    const LogQuery everything{{}, std::nullopt, {}, {}, -1};
    const auto missing = LogFileStore(folder.filePath("missing.log"), 1 << 20, false).read(everything);
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->empty());
    // A folder in the place of the rotated part cannot be opened as a file, whatever rights the
    // test runs with. The log itself does not exist here, so the failure comes from the rotated
    // part.
    const QString rotatedIsAFolder = folder.filePath("Ellowmarch.log");
    ASSERT_TRUE(QDir().mkpath(rotatedIsAFolder + ".1"));
    EXPECT_FALSE(LogFileStore(rotatedIsAFolder, 1 << 20, false).read(everything).has_value());
}

} // namespace
