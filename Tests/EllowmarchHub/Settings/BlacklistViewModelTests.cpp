/*
 * Tests the list of blocked applications through its view model, on top of a real store and
 * defaults object. Input goes in as typed text, as a chosen file or as a removal, and the outcome
 * is compared in the model, the store and the saved key. With nothing saved the list starts with
 * built-in entries, so the tests count from there and not from zero.
 */
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Settings/BlacklistViewModel.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString key = SettingsKeys::appBlacklist;

// Each of the last two members keeps working on the one named in its initializer: the model on the
// store, the store on the defaults. Their order of declaration must stay.
class BlacklistViewModelTest : public testing::Test {
protected:
    InMemoryLogStore log;
    UserDefaults defaults;
    AppBlacklistManager store{defaults};
    BlacklistViewModel model{store};
};

TEST_F(BlacklistViewModelTest, TypedIdentifierIsAddedTrimmedAndTheFieldCleared)
{
    struct Case {
        QString typed;
        bool added;
        QString fieldAfter;
    };
    // The rounds share one model, so the size is compared with the one just before. The first case
    // is trimmed, grows the list by one and empties the field; three blanks add nothing and stay
    // in the field as typed.
    for (const Case& c : {Case{" org.gnome.Evolution \n", true, ""}, Case{"   ", false, "   "}, Case{"", false, ""},
                          Case{"Org.Gnome.Evolution", true, ""}}) {
        const qsizetype before = model.blacklistedApps().size();
        model.setNewAppBundle(c.typed);
        model.add();
        EXPECT_EQ(model.blacklistedApps().size(), before + (c.added ? 1 : 0)) << c.typed.toStdString();
        EXPECT_EQ(model.newAppBundle(), c.fieldAfter);
    }
    // Both spellings are present after the loop, so entries that differ in letter case alone do
    // not count as duplicates.
    EXPECT_TRUE(model.blacklistedApps().contains("org.gnome.Evolution"));
    EXPECT_TRUE(model.blacklistedApps().contains("Org.Gnome.Evolution")) << "letter case is kept";
    EXPECT_EQ(model.blacklistedApps(), store.allBlacklistedApps());
    EXPECT_EQ(defaults.stringList(key)->size(), model.blacklistedApps().size());
}

TEST_F(BlacklistViewModelTest, BuiltInEntriesCanAllBeRemoved)
{
    EXPECT_EQ(model.blacklistedApps().size(), 11);
    // A copy: each removal replaces the model's list.
    const QStringList entries = model.blacklistedApps();
    for (const QString& entry : entries)
        model.remove(entry);
    EXPECT_TRUE(model.blacklistedApps().isEmpty());
    // An empty list must be saved, not a missing key: with nothing saved, the eleven built-in
    // entries would show again.
    EXPECT_EQ(defaults.stringList(key), QStringList());
}

TEST_F(BlacklistViewModelTest, ChosenDesktopFileAddsItsApplicationAndAnythingElseOnlyReloads)
{
    QTemporaryDir folder;
    QFile entry(folder.filePath("org.gnome.Evolution.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Evolution\nExec=evolution\n");
    // Closing writes the buffered text to disk, so the model can read the entry from its path.
    entry.close();
    QFile notes(folder.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    const QStringList builtIn = model.blacklistedApps();
    // Neither an empty URL nor a file that is no desktop entry may change the list.
    model.addApp(QUrl());
    model.addApp(QUrl::fromLocalFile(notes.fileName()));
    EXPECT_EQ(model.blacklistedApps(), builtIn);
    model.addApp(QUrl::fromLocalFile(entry.fileName()));
    // The identifier comes from the file name without its ending, not from the Name line, which
    // says "Evolution".
    EXPECT_TRUE(model.blacklistedApps().contains("org.gnome.Evolution"));
}

} // namespace
