/*
 * These tests check how SnippetManager loads, seeds, changes and saves its list of trigger
 * phrases, and how expandSnippets replaces those phrases in a text. Changes are written before the
 * call returns, so the file and the log are examined straight after it, without waiting. A store
 * that finds no file, an empty list or an unreadable file starts with two default snippets in the
 * preferred language, which the fixture sets to English and clears again. Expansion applies the
 * snippets one after another in stored order, so that order is part of the behaviour.
 */
#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class SnippetManagerTest : public testing::Test {
protected:
    void SetUp() override { PreferredLanguages::setOverride(QStringList{"en-US"}); }
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    QString path() const { return folder.filePath("snippets.json"); }

    QByteArray fileContents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& contents) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // A store holding exactly these snippets, in this order.
    SnippetManager storeWith(const std::vector<std::pair<QString, QString>>& snippets)
    {
        // Needs at least one snippet: an empty list would be written as "[]", which loads as the
        // two defaults.
        QList<QByteArray> objects;
        for (const auto& [trigger, expansion] : snippets)
            objects.append(Snippet{QUuid::createUuid(), trigger, expansion}.toJson());
        writeFile('[' + objects.join(',') + ']');
        return SnippetManager(path());
    }

    QTemporaryDir folder;
    InMemoryLogStore log;
};

TEST_F(SnippetManagerTest, AFirstStartSeedsTheTwoDefaultsInTheInterfaceLanguageAndWritesThem)
{
    const auto triggers = [](const SnippetManager& store) {
        QStringList result;
        for (const Snippet& snippet : store.allSnippets())
            result << snippet.triggerPhrase + " => " + snippet.expansionText;
        return result;
    };
    SnippetManager english(path());
    EXPECT_EQ(triggers(english),
              QStringList({"my signature => Best regards,\n[Your Name]", "my email => name@example.com"}));
    // Equal lists show that the defaults were written on the first start and read back on the
    // second, not just kept in memory.
    EXPECT_EQ(SnippetManager(path()).allSnippets(), english.allSnippets());

    // Without the file the next store counts as a first start again and seeds in the language set
    // by then. A list already saved would keep its old language.
    QFile::remove(path());
    PreferredLanguages::setOverride(QStringList{"de-DE", "en-US"});
    EXPECT_EQ(triggers(SnippetManager(path())), QStringList({"meine Signatur => Mit freundlichen Grüßen,\n[Dein Name]",
                                                             "meine E-Mail => name@example.com"}));
    // A missing file is the normal first start and must not be logged as a failure.
    EXPECT_TRUE(log.messages("SnippetManager").isEmpty());
}

TEST_F(SnippetManagerTest, ReadsAnyKeyOrderAndWritesTheFixedSnippetByteForByte)
{
    writeFile(R"([{"expansionText":"Zeile 1\nZeile \"2\"","extra":true,"triggerPhrase":"my sig",)"
              R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}])");
    SnippetManager store(path());
    ASSERT_EQ(store.allSnippets().size(), 1u);
    // The id matches nothing, but the deletion still rewrites the file, which brings out the fixed
    // key order and the upper-case id and drops the unknown key.
    store.deleteSnippet(QUuid::createUuid());
    EXPECT_EQ(fileContents(), R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","triggerPhrase":"my sig",)"
                              R"("expansionText":"Zeile 1\nZeile \"2\""}])");
}

TEST_F(SnippetManagerTest, AddAndDeleteKeepTheStoredOrderInTheFile)
{
    SnippetManager store = storeWith({{"alpha", "A"}});
    store.add("beta", "B");
    // Spaces around a trigger and an empty expansion are stored as given, neither trimmed nor
    // refused.
    store.add("  gamma ", "");
    const auto snippets = store.allSnippets();
    ASSERT_EQ(snippets.size(), 3u);
    EXPECT_EQ(snippets[2].triggerPhrase, "  gamma ");
    store.deleteSnippet(snippets[1].id);
    const auto reloaded = SnippetManager(path()).allSnippets();
    ASSERT_EQ(reloaded.size(), 2u);
    EXPECT_EQ(reloaded[0], snippets[0]);
    EXPECT_EQ(reloaded[1], snippets[2]);
    // These bits cover the group and everyone else in Qt's flags, so only the owner may open the
    // file.
    EXPECT_EQ(QFile(path()).permissions() & 0x0077, 0);
}

TEST_F(SnippetManagerTest, DeletingEverySnippetLeavesAnEmptyFileUntilTheNextStart)
{
    SnippetManager store(path());
    for (const Snippet& snippet : store.allSnippets())
        store.deleteSnippet(snippet.id);
    EXPECT_TRUE(store.allSnippets().empty());
    EXPECT_EQ(fileContents(), "[]");
    EXPECT_EQ(store.expandSnippets("my signature"), "my signature");
    // A stored empty list is treated like a missing file, so the two defaults return at the next
    // start even though the user deleted them.
    EXPECT_EQ(SnippetManager(path()).allSnippets().size(), 2u);
}

TEST_F(SnippetManagerTest, AnUnreadableFileIsKeptAsideBeforeTheDefaultsReplaceIt)
{
    // Valid JSON without expansionText, so it is the check for missing values that refuses it, not
    // the parser. The message counts entries from 1.
    const QByteArray broken = R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","triggerPhrase":"mine"}])";
    writeFile(broken);
    SnippetManager store(path());
    EXPECT_EQ(store.allSnippets().size(), 2u);
    ASSERT_EQ(log.messages("SnippetManager").size(), 1);
    EXPECT_TRUE(log.messages("SnippetManager")[0].startsWith("Fehler beim Laden der Snippets: Entry 1 lacks a value"))
        << log.messages("SnippetManager")[0].toStdString();
    const QStringList aside = QDir(folder.path()).entryList({"snippets.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.filePath(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

TEST_F(SnippetManagerTest, AFailedWriteIsLoggedWithItsReasonAndTheChangeStaysForThisRun)
{
    StoreSaveStatus status;
    StoreSaveStatus::setShared(&status);
    writeFile("[]");
    // The parent of this path is a regular file, so nothing can be saved there. The store still
    // holds its two defaults, and the added snippet makes three.
    SnippetManager store(folder.filePath("snippets.json/inside.json"));
    store.add("x", "y");
    EXPECT_EQ(store.allSnippets().size(), 3u);
    EXPECT_EQ(log.messages("SnippetManager").last(), "Fehler beim Speichern der Snippets: Not a directory");
    EXPECT_EQ(status.failure(StoreSaveStatus::Store::snippets), "Not a directory");
    // Cleared before status goes out of scope, or later tests would report into a destroyed
    // object.
    StoreSaveStatus::setShared(nullptr);
}

TEST_F(SnippetManagerTest, ExpandsWholeTriggerPhrasesInAnyCaseWithTheExpansionAsStored)
{
    SnippetManager defaults(path());
    // A trigger matches only as a whole phrase, so "my signatures" stays, and its spacing must be
    // exact, so two spaces prevent a match. Case is ignored in the input, while the expansion
    // keeps its own.
    const std::vector<std::pair<QString, QString>> cases = {
        {"Please reply to my email. Thanks, my signature",
         "Please reply to name@example.com. Thanks, Best regards,\n[Your Name]"},
        {"my signatures", "my signatures"},
        {"MY SIGNATURE!", "Best regards,\n[Your Name]!"},
        {"My Signature. my signature", "Best regards,\n[Your Name]. Best regards,\n[Your Name]"},
        {"my  signature", "my  signature"},
        {"", ""},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(defaults.expandSnippets(input), output) << input.toStdString();
}

TEST_F(SnippetManagerTest, TriggerEdgesNeedAWordCharacterBeyondANonWordEnd)
{
    // Both ends of a trigger need a change between word and non-word characters. "c++" ends in a
    // non-word character, so it matches only when a word character follows: "c++x" expands, but
    // "c++ daily" and "c++" at the end do not. The empty trigger never expands, and signs such as
    // $1 or \0 are inserted literally, not read as group references.
    SnippetManager store = storeWith({{"c++", "C plus plus"}, {"", "never"}, {"cost", R"($1 \ $0 \1)"}});
    const std::vector<std::pair<QString, QString>> cases = {
        {"I write c++ daily", "I write c++ daily"},
        {"ends with c++", "ends with c++"},
        {"c++x", "C plus plusx"},
        {"the cost is", R"(the $1 \ $0 \1 is)"},
        {"Cost, COST", R"($1 \ $0 \1, $1 \ $0 \1)"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(store.expandSnippets(input), output) << input.toStdString();
}

TEST_F(SnippetManagerTest, OnlyLaterSnippetsExpandInsideEarlierExpansions)
{
    // Each snippet gets one pass over the text left by those before it. With alpha first, "alpha"
    // becomes "see beta" and then "see B". With beta first, its pass is over before "beta"
    // appears. A snippet does not search its own expansion, so "loop" cannot run forever.
    EXPECT_EQ(storeWith({{"alpha", "see beta"}, {"beta", "B"}}).expandSnippets("alpha"), "see B");
    EXPECT_EQ(storeWith({{"beta", "B"}, {"alpha", "see beta"}}).expandSnippets("alpha"), "see beta");
    EXPECT_EQ(storeWith({{"loop", "loop again"}}).expandSnippets("loop"), "loop again");
}

TEST_F(SnippetManagerTest, CaseFoldingFindsTriggersBeyondAsciiLetters)
{
    // The capital Ü must match the stored ü, which a comparison folding only ASCII letters would
    // miss. The ß is the same character in trigger and input.
    SnippetManager store = storeWith({{"grüße", "Viele Grüße"}, {"straße", "Hauptstraße 1"}});
    EXPECT_EQ(store.expandSnippets("GRÜßE aus der STRAßE"), "Viele Grüße aus der Hauptstraße 1");
}

} // namespace
