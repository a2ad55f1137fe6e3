/*
 * These tests drive HistoryManager through a file in a temporary folder and check its list in
 * memory, the JSON on disk, the log and the shared save status. An addition changes the list at
 * once and the file is written later, so a test calls waitForPendingWrites before it looks at the
 * file or at a write's outcome. A second manager on the same path shows what a restart would load.
 * One test runs a separate writer process and kills it, to check that finished writes survive. The
 * last ones cover word counts and the speaking statistics computed from the records.
 */
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/FileSizeLimit.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <set>
#include <thread>

namespace {

// The exact form a record is written in: this key order, no spaces between tokens and an
// upper-case id without braces. Changing any of it changes the stored format.
const QByteArray fixedEntry =
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","timestamp":757382400.5,"text":"Hallo \"Welt\"\n","rawText":"hallo welt","appName":"Notes","wordCount":2,"isCommandMode":true,"durationSeconds":1.25})";

class HistoryManagerTest : public testing::Test {
protected:
    HistoryManagerTest() { StoreSaveStatus::setShared(&saveStatus); }
    // This body runs before the members are destroyed, so the shared pointer is cleared while
    // saveStatus still exists and never dangles between tests.
    ~HistoryManagerTest() override { StoreSaveStatus::setShared(nullptr); }

    QString path() const { return folder.filePath("Ellowmarch/history.json"); }

    // A file that cannot be opened reads as empty, so a missing file and an empty one look alike
    // to the caller.
    QByteArray fileContents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& contents) const
    {
        // The history lies one folder below the temporary one, and QFile does not create missing
        // folders.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Sets just the two values the speaking rate is computed from. A nullopt stands for a record
    // without a measured duration.
    static HistoryItem timed(qint64 words, std::optional<double> seconds)
    {
        HistoryItem item;
        item.wordCount = words;
        item.durationSeconds = seconds;
        return item;
    }

    StoreSaveStatus saveStatus;
    QTemporaryDir folder;
    InMemoryLogStore log;
};

TEST_F(HistoryManagerTest, WritesTheFixedEntryByteForByteAfterReadingItInAnyKeyOrderAndCase)
{
    // Differs from fixedEntry in key order, in the case of the id and by an unknown key. All three
    // are accepted on reading and gone after the next write.
    writeFile(R"([{"wordCount":2,"durationSeconds":1.25,"isCommandMode":true,"appName":"Notes","rawText":"hallo welt",)"
              R"("text":"Hallo \"Welt\"\n","timestamp":757382400.5,"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",)"
              R"("unknown":[1]}])");
    HistoryManager history(path());
    ASSERT_EQ(history.allItems().size(), 1u);
    const HistoryItem item = history.allItems().front();
    // Timestamps count seconds from the start of 2001 in UTC. 757382400 seconds are 8766 days,
    // which are 24 years with six leap days, so the value falls on 1 January 2025 and the .5
    // becomes 500 milliseconds.
    EXPECT_EQ(item.timestamp, QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(item.toJson(), fixedEntry);
    EXPECT_EQ(log.messages("HistoryManager"), QStringList{"Historie mit 1 Einträgen geladen."});

    // Deleting an id that matches nothing still rewrites the file.
    history.deleteItem(QUuid::createUuid());
    history.waitForPendingWrites();
    EXPECT_EQ(fileContents(), '[' + fixedEntry + ']');
}

TEST_F(HistoryManagerTest, AddsNewestFirstAndReloadsWhatItWrote)
{
    HistoryManager history(path());
    EXPECT_EQ(history.latestTranscript(), std::nullopt);
    history.add("first text", "first raw", "Mail", false, 2.5);
    history.add("zweiter Text", "zweiter", "Notizen", true, std::nullopt);

    const auto items = history.allItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "zweiter Text");
    EXPECT_EQ(items[0].appName, "Notizen");
    EXPECT_TRUE(items[0].isCommandMode);
    EXPECT_EQ(items[0].durationSeconds, std::nullopt);
    EXPECT_EQ(items[1].rawText, "first raw");
    EXPECT_EQ(items[1].durationSeconds, 2.5);
    EXPECT_NE(items[0].id, items[1].id);
    // The clock moves between the addition and this check, so a few seconds of difference are
    // allowed.
    EXPECT_LE(qAbs(items[0].timestamp.secsTo(QDateTime::currentDateTimeUtc())), 5);
    EXPECT_EQ(history.latestTranscript(), "zweiter Text");
    EXPECT_EQ(log.messages("HistoryManager").last(), "Neuer Historieneintrag hinzugefügt (2 Wörter).");

    history.waitForPendingWrites();
    // An absent duration leaves its key out of the file instead of writing null. Index 0 is the
    // newest record because the file keeps the order of the list.
    const QJsonArray file = QJsonDocument::fromJson(fileContents()).array();
    EXPECT_FALSE(file[0].toObject().contains("durationSeconds"));
    EXPECT_EQ(HistoryManager(path()).allItems(), items);
}

TEST_F(HistoryManagerTest, TheFiveHundredAndFirstAdditionDropsTheOldest)
{
    HistoryManager history(path());
    // One addition above the limit of 500: "1" falls out, so the list runs from "501" down to "2".
    for (int i = 1; i <= 501; ++i)
        history.add(QString::number(i), {}, {}, false, std::nullopt);
    const auto items = history.allItems();
    ASSERT_EQ(items.size(), 500u);
    EXPECT_EQ(items.front().text, "501");
    EXPECT_EQ(items.back().text, "2");
    history.waitForPendingWrites();
    EXPECT_EQ(QJsonDocument::fromJson(fileContents()).array().size(), 500);
}

TEST_F(HistoryManagerTest, ALongerFileLoadsWholeAndTheNextAdditionCutsItTo500)
{
    QList<QByteArray> objects;
    // Objects are written in list order, so "0" counts as the newest and "501" as the oldest.
    for (int i = 0; i < 502; ++i) {
        HistoryItem item = HistoryItem::make(QString::number(i), {}, {}, false, std::nullopt);
        objects.append(item.toJson());
    }
    writeFile('[' + objects.join(',') + ']');
    HistoryManager history(path());
    EXPECT_EQ(history.allItems().size(), 502u);
    EXPECT_EQ(history.allItems().front().text, "0");
    // The limit applies on adding, not on loading. The new record makes 503, and cutting to 500
    // keeps "new" and "0" to "498", dropping the last three.
    history.add("new", {}, {}, false, std::nullopt);
    EXPECT_EQ(history.allItems().size(), 500u);
    EXPECT_EQ(history.allItems().back().text, "498");
}

TEST_F(HistoryManagerTest, MissingOrNullDurationsLoadAsAbsent)
{
    const QByteArray base =
        R"("timestamp":0,"text":"a","rawText":"a","appName":"","wordCount":1,"isCommandMode":false)";
    // The first record has no durationSeconds key and the second has null; both must load as
    // nullopt. The second also shows that the all-zero id is valid, although Qt calls such an id
    // null.
    writeFile(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)" + base
              + R"(},)"
                R"({"id":"00000000-0000-0000-0000-000000000000","durationSeconds":null,)"
              + base + "}]");
    const auto items = HistoryManager(path()).allItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].durationSeconds, std::nullopt);
    EXPECT_EQ(items[1].durationSeconds, std::nullopt);
    EXPECT_TRUE(items[1].id.isNull());
    EXPECT_EQ(items[0].timestamp, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST_F(HistoryManagerTest, AnUnreadableFileIsKeptAsideAndTheHistoryStartsEmpty)
{
    const QByteArray valid = fixedEntry;
    // Parsing and writing again sorts the keys, which does not matter here because the loader
    // takes any order. The missing key is then the only reason for refusal.
    const auto without = [&](const char* key) {
        QJsonObject object = QJsonDocument::fromJson(valid).object();
        object.remove(key);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    const auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        // QByteArray::replace changes the object it is called on, so it works on a copy and valid
        // stays whole for the next case.
        return QByteArray(valid).replace(from, to);
    };
    // One bad record refuses the whole file, even beside a good one as in the first case. Types
    // are strict: no braces around the id, no number given as a string, no fraction in wordCount
    // and no 1 for true. 1e300 is a proper number but far beyond any date. The last three are a
    // cut-off array, an object without its array and an empty file.
    const QList<QByteArray> unreadable = {
        '[' + valid + ',' + without("rawText") + ']',
        '[' + replaced("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "not-a-uuid") + ']',
        '[' + replaced("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}") + ']',
        '[' + replaced(R"("wordCount":2)", R"("wordCount":"2")") + ']',
        '[' + replaced(R"("wordCount":2)", R"("wordCount":2.5)") + ']',
        '[' + replaced(R"("isCommandMode":true)", R"("isCommandMode":1)") + ']',
        '[' + replaced(R"("durationSeconds":1.25)", R"("durationSeconds":"1.25")") + ']',
        '[' + replaced("757382400.5", "1e300") + ']',
        '[' + valid,
        valid,
        "",
    };
    for (const QByteArray& contents : unreadable) {
        SCOPED_TRACE(contents.toStdString());
        // A new folder for each case, so that exactly one file set aside can be found in it.
        QTemporaryDir scratch;
        const QString file = scratch.filePath("history.json");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        // Closing flushes the bytes; without it the manager might load a file that is still
        // incomplete.
        out.close();

        HistoryManager history(file);
        EXPECT_TRUE(history.allItems().empty());
        EXPECT_TRUE(log.messages("HistoryManager").last().startsWith("Fehler beim Laden der Historie: "));
        EXPECT_TRUE(log.messages("HistoryManager").last().contains("(kept as history.json.corrupt-"));
        const QStringList aside = QDir(scratch.path()).entryList({"history.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(scratch.filePath(aside.front()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), contents);

        // Setting the bad file aside must leave the original name usable, so the next addition has
        // to write a file that loads again.
        history.add("new", "new", "App", false, std::nullopt);
        history.waitForPendingWrites();
        EXPECT_EQ(HistoryManager(file).allItems(), history.allItems());
        EXPECT_EQ(history.allItems().size(), 1u);
    }
}

TEST_F(HistoryManagerTest, ClearingLeavesAnEmptyArrayInAPrivateFile)
{
    // Neither folder exists yet, so the manager has to create both before it can write.
    HistoryManager history(folder.filePath("new/Ellowmarch/history.json"));
    history.add("text", "raw", "App", false, 3);
    history.clearAll();
    history.waitForPendingWrites();
    QFile file(folder.filePath("new/Ellowmarch/history.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[]");
    EXPECT_EQ(history.latestTranscript(), std::nullopt);
    // In Qt's permission flags 0x0070 is the group and 0x0007 everyone else, so a zero result
    // means that only the owner has access. The folder is held to the same rule.
    EXPECT_EQ(file.permissions() & 0x0077, 0);
    EXPECT_EQ(QFile(folder.filePath("new/Ellowmarch")).permissions() & 0x0077, 0);
}

TEST_F(HistoryManagerTest, AFailedWriteIsLoggedWithItsReasonAndTheListKeepsTheChange)
{
    writeFile("[]");
    // Uses the history file as if it were a folder. The system then refuses the path with "Not a
    // directory", whatever rights the test runs with.
    HistoryManager history(path() + "/history.json");
    history.add("text", "raw", "App", false, std::nullopt);
    history.waitForPendingWrites();
    EXPECT_EQ(history.allItems().size(), 1u);
    // The writer's error and the addition's own line may come in either order.
    EXPECT_TRUE(log.messages("HistoryManager").contains("Fehler beim Speichern der Historie: Not a directory"));
    EXPECT_EQ(fileContents(), "[]");
    EXPECT_EQ(saveStatus.failure(StoreSaveStatus::Store::history), "Not a directory");
}

// A full disk cuts the write short. The file keeps its last complete list, the reason is
// there to tell the user once, and the next write that succeeds saves every entry again.
TEST_F(HistoryManagerTest, AWriteTheDiskCutsShortKeepsTheFileAndIsReportedUntilOneSucceeds)
{
    using Store = StoreSaveStatus::Store;
    HistoryManager history(path());
    history.add("saved", "saved", "App", false, 1.0);
    history.waitForPendingWrites();
    const QByteArray saved = fileContents();
    {
        // Sixteen bytes above the current size are too few for a second record, whose key names
        // alone are longer, so the write starts and then fails. The wait has to stay inside this
        // block, or the write could run after the limit is gone.
        const FileSizeLimit limit(saved.size() + 16);
        history.add("kept in memory", "kept in memory", "App", false, 1.0);
        history.waitForPendingWrites();
    }
    EXPECT_EQ(fileContents(), saved);
    EXPECT_TRUE(log.messages("HistoryManager").contains("Fehler beim Speichern der Historie: File too large"));
    EXPECT_EQ(saveStatus.failure(Store::history), "File too large");
    // takeUntoldFailure hands out a failure once, while failure keeps returning it until a write
    // succeeds.
    EXPECT_EQ(saveStatus.takeUntoldFailure(Store::history), "File too large");
    EXPECT_EQ(saveStatus.takeUntoldFailure(Store::history), std::nullopt) << "told once";
    EXPECT_EQ(saveStatus.failure(Store::snippets), std::nullopt);

    history.add("third", "third", "App", false, 1.0);
    history.waitForPendingWrites();
    EXPECT_EQ(saveStatus.failure(Store::history), std::nullopt);
    // Each write stores the whole list, so the record whose own write failed is saved along with
    // the third.
    EXPECT_EQ(HistoryManager(path()).allItems().size(), 3u);
}

// A write puts "<name>.XXXXXX" beside the file and renames it over the file; one killed in
// between leaves it behind. Each store removes its own such leftovers when it loads.
TEST_F(HistoryManagerTest, BothStoresRemoveLeftoversOfInterruptedWritesAtLoad)
{
    const QDir dir(folder.path());
    const QStringList leftovers{"history.json.AbC12z", "snippets.json.qwErty"};
    // Names that must survive: a copy set aside as corrupt, a suffix of seven characters, a suffix
    // with an underscore, and a file belonging to neither store. Only the store's own name
    // followed by six letters or digits is removed.
    const QStringList others{"history.json.corrupt-20260105-090000-000", "history.json.AbC12zz", "history.json.ab_12z",
                             "settings.json.AbC12z"};
    for (const QString& name : leftovers + others) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const HistoryManager history(dir.filePath("history.json"));
    const SnippetManager snippets(dir.filePath("snippets.json"));
    QStringList remaining = dir.entryList(QDir::Files);
    // The snippet store finds no file and writes its defaults while loading, which adds this name.
    // The history writes nothing at load.
    remaining.removeOne("snippets.json");
    QStringList expected = others;
    remaining.sort();
    expected.sort();
    EXPECT_EQ(remaining, expected);
}

TEST_F(HistoryManagerTest, AddsFromManyThreadsAllArriveAndTheFileEndsAtTheLastState)
{
    HistoryManager history(path());
    std::vector<std::thread> threads;
    // Eight threads with twelve additions each make 96 records, well below the limit of 500, so a
    // missing one means a lost addition and not a trimmed one.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&history, t] {
            for (int i = 0; i < 12; ++i)
                history.add(QStringLiteral("%1-%2").arg(t).arg(i), {}, {}, false, 1.0);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto items = history.allItems();
    ASSERT_EQ(items.size(), 96u);
    std::set<QString> texts;
    for (const auto& item : items)
        texts.insert(item.text);
    EXPECT_EQ(texts.size(), 96u);
    history.waitForPendingWrites();
    // The order of the threads is open, so the file is compared with the list in memory. They
    // match only if the last write holds the final state.
    EXPECT_EQ(HistoryManager(path()).allItems(), items);
}

TEST_F(HistoryManagerTest, AKilledWriterLeavesAFileWithEveryCompletedWrite)
{
    QProcess writer;
    writer.start(ELLOWMARCH_HISTORY_WRITER, {path()});
    ASSERT_TRUE(writer.waitForStarted());
    int completed = 0;
    QByteArray pending;
    // Ends after 60 confirmed records, or when nothing arrives for 30 seconds, so a stuck writer
    // fails the check below instead of hanging the test.
    while (completed < 60 && writer.waitForReadyRead(30000)) {
        pending += writer.readAllStandardOutput();
        while (pending.contains('\n')) {
            // A read may end in the middle of a number, so only complete lines are parsed and the
            // rest waits for the next read.
            const qsizetype end = pending.indexOf('\n');
            completed = pending.left(end).toInt();
            pending.remove(0, end + 1);
        }
    }
    writer.kill();
    writer.waitForFinished();
    ASSERT_GE(completed, 60);

    const auto items = HistoryManager(path()).allItems();
    EXPECT_FALSE(log.messages("HistoryManager").last().startsWith("Fehler"));
    // The writer may have stored further records whose numbers were not read before the kill, so
    // the file can hold more than completed but not fewer.
    ASSERT_GE(items.size(), size_t(completed));
    // Newest first: the record numbered n stands n places from the end.
    for (int record = 1; record <= completed; ++record)
        EXPECT_EQ(items[items.size() - size_t(record)].text, QStringLiteral("entry %1 ").arg(record).repeated(40));
}

TEST(HistoryItem, WordsAreTheRunsBetweenWhiteSpace)
{
    // A lone "!" counts as a word because only white space separates. The no-break space and the
    // em space count as white space too.
    const std::vector<std::pair<QString, qint64>> cases = {
        {"", 0}, {"   \n\t", 0}, {"two words !", 3}, {"two\nwords", 2}, {"a\u00A0b\u2003c", 3}, {" lead and trail ", 3},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(HistoryItem::countWords(text), words) << text.toStdString();
}

TEST_F(HistoryManagerTest, SpeakingRateCountsOnlyTimedRecordsOfASecondOrMore)
{
    // Records under a second, without words or without a duration are left out, and the rest need
    // enough time together: 4.9 seconds give 0, while 2 + 3 seconds with 10 words give 120.
    // Counting the wordless ten seconds would lower that to 40. The result is rounded: 1 word in
    // 5.76 seconds is 10.4 and gives 10, in 5.5 seconds 10.9 and gives 11.
    const std::vector<std::pair<std::vector<HistoryItem>, int>> cases = {
        {{}, 0},
        {{timed(100, 0.5), timed(10, 4.9)}, 0},
        {{timed(100, 60)}, 100},
        {{timed(5, 2), timed(5, 3)}, 120},
        {{timed(5, 2), timed(5, 3), timed(0, 10), timed(50, std::nullopt)}, 120},
        {{timed(1, 5.76)}, 10},
        {{timed(1, 5.5)}, 11},
    };
    for (const auto& [items, rate] : cases)
        EXPECT_EQ(HistoryManager::averageWPM(items), rate);
}

TEST_F(HistoryManagerTest, MinutesSavedCompareTypingAtFortyWordsAMinute)
{
    const auto minutesFor = [&](const std::vector<std::pair<QString, std::optional<double>>>& records) {
        QTemporaryDir scratch;
        // Declared after scratch and so destroyed before it, which keeps the folder in place for
        // as long as the manager lives.
        HistoryManager history(scratch.filePath("history.json"));
        for (const auto& [text, seconds] : records)
            history.add(text, {}, {}, false, seconds);
        history.waitForPendingWrites();
        return history.estimatedMinutesSaved();
    };
    const QString fourteenHundredWords = QString("word ").repeated(1400);
    EXPECT_EQ(minutesFor({}), 0);
    // Typing 1400 words at 40 a minute takes 35 minutes. The expected 25 leaves 10 for speaking,
    // which is 140 words a minute for a record without a duration.
    EXPECT_EQ(minutesFor({{fourteenHundredWords, std::nullopt}}), 25);
    // 30 words per minute: slower than typing, so nothing saved.
    EXPECT_EQ(minutesFor({{QString("word ").repeated(30), 60.0}}), 0);
    // 400 words at 200 per minute: 10 - 2 minutes.
    EXPECT_EQ(minutesFor({{QString("word ").repeated(400), 120.0}}), 8);
    // Typing all 45 words takes 1.125 minutes and the timed record alone took 1, so at most an
    // eighth of a minute is saved, which counts as 0.
    EXPECT_EQ(minutesFor({{QString("word ").repeated(40), 60.0}, {QString("word ").repeated(5), std::nullopt}}), 0);
}

TEST_F(HistoryManagerTest, TotalWordsSumEveryRecord)
{
    HistoryManager history(path());
    EXPECT_EQ(history.totalWordsDictated(), 0);
    history.add("one two three", {}, {}, false, std::nullopt);
    // Dictations in command mode count like the others, with or without a duration: 3 + 1 = 4.
    history.add("four", {}, {}, true, 1);
    EXPECT_EQ(history.totalWordsDictated(), 4);
}

} // namespace
