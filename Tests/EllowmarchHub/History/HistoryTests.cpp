/*
 * Tests the history tab from the bottom up: the text matching rules alone, then the view model
 * that filters, copies and deletes, then the list view with its row cards. A fixture installs its
 * own store, defaults, language and trigger key as the shared objects, and the models and views
 * under test work on these without being handed them. Most tests fill the store before they make a
 * model or view, because a model holds a snapshot that later additions to the store do not change.
 * The timed copy marks are checked by advancing a virtual scheduler instead of waiting.
 */
#include "Base/LocaleTextSearch.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/History/HistoryEmptyState.h"
#include "EllowmarchHub/History/HistoryListView.h"
#include "EllowmarchHub/History/HistoryRowCard.h"
#include "EllowmarchHub/History/HistoryViewModel.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class HistoryTabTest : public testing::Test {
protected:
    // The members are already built when this body runs, so every pointer registered here refers
    // to a complete object. A model or view must be made after this point, in the test body, to
    // meet the test's own store and settings.
    HistoryTabTest()
    {
        scheduler.makeMain();
        UserDefaults::setStandard(&defaults);
        HistoryManager::setShared(&store);
        PreferredLanguages::setOverride(QStringList{"en"});
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    // Clears the shared pointers in the reverse order of their setting. This body runs before the
    // members are destroyed, so no shared pointer set in the constructor is left referring to a
    // dead member.
    ~HistoryTabTest() override
    {
        DefaultTriggerKey::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
        HistoryManager::setShared(nullptr);
        UserDefaults::setStandard(nullptr);
    }

    // Oldest first, so the last one added is the newest.
    void addEntries()
    {
        // The shown texts have 3, 4, 2 and 1 words, which makes the 10 that the statistics are
        // checked against; the raw texts would make 11, because "send it um" has one more. Only
        // "Hello" has a raw text equal to its shown text, and only "Send it" is flagged as a
        // command. Changing an entry here shifts the expectations of several tests.
        store.add("Meeting at ten.", "meeting at ten", "Slack", false, 2.0);
        store.add("Das Café ist geöffnet.", "das café ist geöffnet", "Mail", false, 2.0);
        store.add("Send it", "send it um", "Notes", true, 1.0);
        store.add("Hello", "Hello", "Terminal", false, std::nullopt);
    }

    // Reads the plain text of the first pasteboard item as UTF-8. An empty pasteboard gives an
    // empty string, so a copy that never happened fails the comparison instead of reading past the
    // end.
    QString pasteboardText() const
    {
        const auto items = pasteboard.items();
        return items.empty() ? QString() : QString::fromUtf8(items.front().value(Pasteboard::plainTextType));
    }

    static QStringList texts(const std::vector<HistoryItem>& items)
    {
        QStringList result;
        for (const HistoryItem& item : items)
            result << item.text;
        return result;
    }

    // The order of the members matters: the trigger key takes the keyboard layout and the store
    // takes a path inside the folder, so both must come after what they use. Destruction runs the
    // other way, so the store is gone before the temporary folder is removed.
    VirtualScheduler scheduler;
    InMemoryLogStore log;
    FakePasteboard pasteboard;
    FakeDesktopAppearance desktop;
    FakeKeyboardLayout keyboardLayout;
    DefaultTriggerKey defaultTriggerKey{true, keyboardLayout};
    UserDefaults defaults;
    QTemporaryDir folder;
    HistoryManager store{folder.filePath("history.json")};
};

// Case is folded and composed and decomposed forms of a letter count as equal, but a base letter
// does not match its accented form, in either direction. The pattern is not trimmed: a single
// space is a real search that finds "two words" and misses "one".
TEST(LocaleTextSearchTest, IgnoresCaseAndCanonicalFormsButNotAccents)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool found;
    };
    // clang-format off
    const Case cases[] = {
        {"slack",          "Slack",                 true},
        {"SLACK",          "slack",                 true},
        {" ",              "two words",             true},
        {" ",              "one",                   false},
        {"cafe",           "Das Café",              false},
        {"CAFÉ",           "das café",              true},
        {"cafe\u0301",     "Café",                  true},  // e + combining acute = é
        {"café",           "Cafe\u0301 au lait",    true},
        {"ö",              "geoffnet",              false},
        {"über",           "ÜBERALL",               true},
        {"",               "anything",              true},
        {"x",              "",                      false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const LocaleTextSearch search(QString::fromUtf8(c.pattern), QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(search.isFoundIn(QString::fromUtf8(c.text)), c.found) << c.pattern << " in " << c.text;
    }
}

// An entry is kept when the shown text, the app name or the raw text contains the search, and the
// newest-first order stays. "SLACK" finds an entry through its app name alone. A single space
// drops "Hello", because neither its texts nor "Terminal" contain one.
TEST_F(HistoryTabTest, FiltersByTextAppNameAndRawTextInTheSnapshotsOrder)
{
    addEntries();
    HistoryViewModel model;
    EXPECT_EQ(texts(model.filteredItems()),
              QStringList({"Hello", "Send it", "Das Café ist geöffnet.", "Meeting at ten."}));

    struct Case {
        const char* search;
        QStringList expected;
    };
    const Case cases[] = {
        {"", {"Hello", "Send it", "Das Café ist geöffnet.", "Meeting at ten."}},
        {" ", {"Send it", "Das Café ist geöffnet.", "Meeting at ten."}},
        {"SLACK", {"Meeting at ten."}},
        {"um", {"Send it"}}, // only in the raw text
        {"cafe", {}},
        {"CAFÉ", {"Das Café ist geöffnet."}},
        {"zzz", {}},
    };
    // One model serves all the cases, so each new search has to filter the whole snapshot again
    // and not the previous result.
    for (const Case& c : cases) {
        model.setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(texts(model.filteredItems()), c.expected) << c.search;
    }
}

TEST_F(HistoryTabTest, CopyMarksTheEntryFor1Point2SecondsFromTheFirstCopy)
{
    addEntries();
    HistoryViewModel model;
    const HistoryItem a = model.items()[1];
    const HistoryItem b = model.items()[2];

    model.copy(a);
    EXPECT_EQ(pasteboardText(), "Send it");
    EXPECT_EQ(model.copiedId(), a.id);
    scheduler.advance(0.5);
    model.copy(b);
    EXPECT_EQ(pasteboardText(), QString::fromUtf8("Das Café ist geöffnet."));
    EXPECT_EQ(model.copiedId(), b.id);
    scheduler.advance(0.7);
    EXPECT_EQ(model.copiedId(), std::nullopt);
    // This passes 1.7 seconds, when a reset counted from the second copy would be due, and the
    // mark is still absent. Copying the raw text afterwards fills the pasteboard without setting a
    // mark.
    scheduler.advance(1.0);
    EXPECT_EQ(model.copiedId(), std::nullopt);

    model.copyRawText(a);
    EXPECT_EQ(pasteboardText(), "send it um");
    EXPECT_EQ(model.copiedId(), std::nullopt);
}

// The reset belongs to the model that copied: a tab opened since keeps its own mark.
TEST_F(HistoryTabTest, TheMarksResetOutlivesNoModel)
{
    addEntries();
    {
        HistoryViewModel closed;
        closed.copy(closed.items().front());
    }
    scheduler.advance(0.6);
    HistoryViewModel reopened;
    const HistoryItem copied = reopened.items()[1];
    reopened.copy(copied);
    // The clock now stands at 1.2 seconds, when the closed model's reset would have been due. The
    // reopened model copied at 0.6, so its mark must survive this moment and go at 1.8.
    scheduler.advance(0.6);
    EXPECT_EQ(reopened.copiedId(), copied.id);
    EXPECT_EQ(pasteboardText(), "Send it");
    scheduler.advance(0.6);
    EXPECT_EQ(reopened.copiedId(), std::nullopt);
}

TEST_F(HistoryTabTest, ClearAllEmptiesStoreAndSnapshotButKeepsTheSearch)
{
    addEntries();
    HistoryViewModel model;
    model.setSearchText("zzz");
    model.clearAll();
    EXPECT_TRUE(model.items().empty());
    EXPECT_TRUE(model.filteredItems().empty());
    EXPECT_TRUE(store.allItems().empty());
    EXPECT_EQ(model.searchText(), "zzz");
    // The file may lag behind the store in memory, so pending writes have to finish before a
    // second manager reads the same path. That second manager shows that the clearing reached the
    // disk and not just this store.
    store.waitForPendingWrites();
    HistoryManager reread(folder.filePath("history.json"));
    EXPECT_TRUE(reread.allItems().empty());
}

TEST_F(HistoryTabTest, DeleteReadsTheStoreBackWithEntriesAddedSinceTheTabOpened)
{
    addEntries();
    HistoryViewModel model;
    store.add("Newer", "Newer", "Mail", false, std::nullopt);
    // The store holds five entries here while the model still has the four it read when it was
    // made. The deletion below brings in "Newer" and drops the Slack entry, so the count is four
    // again with different contents.
    EXPECT_EQ(model.items().size(), 4u);

    model.setSearchText("Slack");
    model.deleteItem(model.filteredItems().front());
    EXPECT_EQ(texts(model.items()), QStringList({"Newer", "Hello", "Send it", "Das Café ist geöffnet."}));
    // The search for "Slack" is still set after the deletion, and the only entry it matched is
    // gone.
    EXPECT_TRUE(model.filteredItems().empty());

    // An entry the store no longer holds removes nothing; the snapshot is read all the same.
    HistoryItem gone;
    gone.id = QUuid::createUuid();
    model.deleteItem(gone);
    EXPECT_EQ(model.items().size(), 4u);
}

// The stored names are matched exactly: "RightOption" with a capital R is not recognised and falls
// back to "⌘". The second half changes the setting under a view that is already open, and both the
// header and the hint must follow without a new view.
TEST_F(HistoryTabTest, KeycapFollowsTheStoredTriggerKey)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"fn", "fn"}, {"rightOption", "⌥"}, {"rightCommand", "⌘"}, {"RightOption", "⌘"}, {"", "⌘"},
    };
    // clang-format on
    for (const auto& [raw, cap] : cases)
        EXPECT_EQ(HistoryListView::keycapText(raw), QString::fromUtf8(cap)) << raw;

    HistoryListView view;
    EXPECT_EQ(view.headerKeycap(), "fn");
    EXPECT_EQ(view.emptyState().hintKeycap(), "fn");
    defaults.setString(SettingsKeys::triggerKey, "rightOption");
    EXPECT_EQ(view.headerKeycap(), QString::fromUtf8("⌥"));
    EXPECT_EQ(view.emptyState().hintKeycap(), QString::fromUtf8("⌥"));
}

// Where Fn cannot fire, nothing stored means the key that applies on the current layout.
TEST_F(HistoryTabTest, WithoutFnTheKeycapFollowsTheLayoutUntilAKeyIsStored)
{
    DefaultTriggerKey withoutFn(false, keyboardLayout);
    DefaultTriggerKey::setShared(&withoutFn);
    HistoryListView view;
    EXPECT_EQ(view.headerKeycap(), QString::fromUtf8("⌥"));
    keyboardLayout.switchLayout(true);
    EXPECT_EQ(view.headerKeycap(), QString::fromUtf8("⌘"));
    EXPECT_EQ(view.emptyState().hintKeycap(), QString::fromUtf8("⌘"));
    defaults.setString(SettingsKeys::triggerKey, "rightOption");
    // Ends on the layout where the default would be "⌘", as seen above. The "⌥" that follows can
    // therefore only come from the stored key.
    keyboardLayout.switchLayout(false);
    keyboardLayout.switchLayout(true);
    EXPECT_EQ(view.headerKeycap(), QString::fromUtf8("⌥"));
}

TEST_F(HistoryTabTest, AnEmptyHistoryShowsZeroStatisticsTheHintAndNoClearButton)
{
    // The language is overridden before each view is made, so every pass checks texts built
    // entirely in one language.
    for (const char* language : {"en", "de"}) {
        PreferredLanguages::setOverride(QStringList{language});
        HistoryListView view;
        const bool german = QString(language) == "de";
        EXPECT_EQ(view.wordsStatistic(), german ? QString::fromUtf8("0 Wörter") : "0 words");
        EXPECT_EQ(view.minutesStatistic(), german ? "0m gespart" : "0m saved");
        EXPECT_FALSE(view.isClearAllShown());
        EXPECT_TRUE(view.isEmptyStateShown());
        EXPECT_EQ(view.emptyState().title(), german ? "Noch keine Diktate vorhanden" : "No dictations yet");
        EXPECT_TRUE(view.emptyState().isHintShown());
        EXPECT_EQ(view.searchField().placeholderText(),
                  german ? "In Diktaten und Zielanwendungen suchen..." : "Search dictations and apps...");
    }
}

TEST_F(HistoryTabTest, ASearchWithoutMatchesShowsItsOwnEmptyStateAndTheFullStatistics)
{
    addEntries();
    HistoryListView view;
    // The view is never shown in this test, so isVisible() would be false for each of its
    // children. isVisibleTo() tells whether the button would appear if the view did.
    EXPECT_FALSE(view.clearSearchButton().isVisibleTo(&view));
    view.searchField().setText("zzz");
    EXPECT_TRUE(view.isEmptyStateShown());
    EXPECT_EQ(view.emptyState().title(), "No matching dictations");
    EXPECT_EQ(view.emptyState().subtitle(), "Try searching for another term or clear the filter.");
    EXPECT_FALSE(view.emptyState().isHintShown());
    EXPECT_TRUE(view.isClearAllShown());
    // The statistics count the whole history and not the search result: 3 + 4 + 2 + 1 words,
    // although no row matches.
    EXPECT_EQ(view.wordsStatistic(), "10 words");
    EXPECT_TRUE(view.clearSearchButton().isVisibleTo(&view));

    view.clearSearchButton().click();
    EXPECT_EQ(view.searchField().text(), "");
    EXPECT_FALSE(view.isEmptyStateShown());
    EXPECT_EQ(view.rowCards().size(), 4u);
}

TEST_F(HistoryTabTest, RowsShowBadgesOriginalLineAndRawButtonOnlyWhereTheyApply)
{
    addEntries();
    // Differs from its raw text only in case, which is enough to count as changed and to get the
    // original line and the raw text button. As the newest entry it becomes card 0, which puts
    // "Hello" at 1 and the command "Send it" at 2.
    store.add("One", "one", "Mail", false, std::nullopt);
    PreferredLanguages::setOverride(QStringList{"de"});
    HistoryListView view;
    const auto cards = view.rowCards();
    ASSERT_EQ(cards.size(), 5u);

    const HistoryRowCard& changed = *cards[0];
    EXPECT_EQ(changed.wordCountText(), QString::fromUtf8("·  1 Wörter"));
    ASSERT_NE(changed.originalLine(), nullptr);
    EXPECT_EQ(changed.originalLine()->text(), QString::fromUtf8("Original: „one“"));
    ASSERT_NE(changed.rawTextButton(), nullptr);
    EXPECT_EQ(changed.rawTextButton()->text(), "Rohtext");
    EXPECT_FALSE(changed.hasCommandBadge());

    const HistoryRowCard& same = *cards[1];
    EXPECT_EQ(same.originalLine(), nullptr);
    EXPECT_EQ(same.rawTextButton(), nullptr);
    EXPECT_TRUE(cards[2]->hasCommandBadge());
    // The quotation marks are chosen when the text is made, from the language in force at that
    // moment: low and high marks in German, raised ones in English.
    EXPECT_EQ(HistoryRowCard::originalText("x"), QString::fromUtf8("Original: „x“"));
    PreferredLanguages::setOverride(QStringList{"en"});
    EXPECT_EQ(HistoryRowCard::originalText("x"), QString::fromUtf8("Original: “x”"));
}

TEST_F(HistoryTabTest, TheCardsEndWhereTheHeadersButtonsDo)
{
    addEntries();
    HistoryListView view;
    view.resize(760, 600);
    view.show();
    // Positions are only meaningful once the layout has run, so the view is shown and its events
    // are processed before anything is measured. Both right edges are then mapped into the view's
    // coordinates; at a width of 760 they must lie at 732.
    QApplication::processEvents();
    const auto cards = view.rowCards();
    ASSERT_FALSE(cards.empty());
    const QWidget& clearAll = *view.clearAllButton().parentWidget();
    const int headerEnd = clearAll.mapTo(&view, QPoint(clearAll.width(), 0)).x();
    const int cardEnd = cards.front()->mapTo(&view, QPoint(cards.front()->width(), 0)).x();
    EXPECT_EQ(cardEnd, headerEnd);
    EXPECT_EQ(headerEnd, view.width() - 28);
}

TEST_F(HistoryTabTest, TheRowTimeIsTheTimeOfDayOnly)
{
    const QDateTime earlier(QDate(2024, 3, 9), QTime(14, 5));
    const QString text = HistoryRowCard::timeText(earlier);
    EXPECT_EQ(text, QLocale().toString(QTime(14, 5), QLocale::ShortFormat));
    EXPECT_FALSE(text.contains("2024"));
}

TEST_F(HistoryTabTest, TheCopyButtonShowsCopiedInGreenFor1Point2Seconds)
{
    addEntries();
    HistoryListView view;
    // The reference is used again after the click and after the reset, so a copy has to update the
    // existing cards in place. Rebuilding the rows would leave it dangling.
    HistoryRowCard& card = *view.rowCards().front();
    card.copyButton().click();
    EXPECT_EQ(card.copyButton().text(), "Copied!");
    EXPECT_EQ(card.copyButton().look().symbol, "checkmark");
    EXPECT_EQ(card.copyButton().look().foreground, ThemeColor::of(SystemColor::green));
    EXPECT_EQ(view.rowCards()[1]->copyButton().text(), "Copy");
    scheduler.advance(1.2);
    EXPECT_EQ(card.copyButton().text(), "Copy");
    EXPECT_EQ(card.copyButton().look().symbol, "doc.on.doc");
}

TEST_F(HistoryTabTest, DeletingARowRemovesItAtOnce)
{
    addEntries();
    HistoryListView view;
    view.rowCards()[1]->deleteButton().click();
    QStringList shown;
    // The cards are fetched anew after the click, since the deleted row's card must not be used
    // any more.
    for (HistoryRowCard* card : view.rowCards())
        shown << card->item().text;
    EXPECT_EQ(shown, QStringList({"Hello", "Das Café ist geöffnet.", "Meeting at ten."}));
    EXPECT_EQ(store.allItems().size(), 3u);
}

TEST_F(HistoryTabTest, ClearAllAsksFirstAndCancelChangesNothing)
{
    addEntries();
    HistoryListView view;
    // Cancel has to come first: it leaves all four entries for the second pass, in which
    // confirming empties the store.
    for (bool confirm : {false, true}) {
        view.clearAllButton().click();
        EXPECT_TRUE(view.viewModel().showClearConfirmation());
        QMessageBox* dialog = view.clearConfirmation();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), "Clear entire dictation history?");
        EXPECT_EQ(dialog->informativeText(), "This will delete all past dictations from local storage.");
        QPushButton* button = nullptr;
        // The button is found by its English label, which relies on the language set by the
        // fixture. The dialog is open while the test goes on, so the click on "Clear All" did not
        // block, and the pointer is not used after the answer closes it.
        for (QAbstractButton* candidate : dialog->buttons()) {
            if (candidate->text() == (confirm ? "Clear All" : "Cancel"))
                button = qobject_cast<QPushButton*>(candidate);
        }
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_FALSE(view.viewModel().showClearConfirmation());
        EXPECT_EQ(view.clearConfirmation(), nullptr);
        EXPECT_EQ(store.allItems().size(), confirm ? 0u : 4u);
    }
    EXPECT_TRUE(view.isEmptyStateShown());
    EXPECT_TRUE(view.emptyState().isHintShown());
    EXPECT_FALSE(view.isClearAllShown());
    EXPECT_EQ(view.wordsStatistic(), "0 words");
}

TEST_F(HistoryTabTest, AFullHistoryMakesCardsOnlyAsTheListScrollsTowardsThem)
{
    for (int index = 0; index < 500; ++index)
        store.add(QStringLiteral("Entry %1 with a few words").arg(index), "raw", "Notes", false, 1.0);
    HistoryListView view;
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    const size_t first = view.rowCards().size();
    // At least one batch must exist at once, but far fewer cards than the 500 entries, otherwise
    // opening a long history would pay for every row.
    EXPECT_GE(first, static_cast<size_t>(HistoryListView::rowBatchSize));
    EXPECT_LT(first, 100u);

    QScrollBar* bar = view.scrollArea().verticalScrollBar();
    // The maximum grows as cards are added, so it is read again on each step. The limit of 200
    // steps ends the loop even if the list stops growing, and the count below then fails instead
    // of the test hanging.
    for (int step = 0; step < 200 && view.rowCards().size() < 500; ++step) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_EQ(view.rowCards().size(), 500u);
    // The newest entry comes first, so the last card to be made is the first entry added.
    EXPECT_EQ(view.rowCards().back()->item().text, "Entry 0 with a few words");
}

} // namespace
