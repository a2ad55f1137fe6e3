/*
 * Exercises the dictionary tab at two levels, the view model alone and the whole view driven by
 * key presses and clicks, over a real dictionary and a real snippet store. Words live in the user
 * defaults and snippets in a JSON file in a temporary folder, so tests confirm what was saved by
 * building a second object on the same storage. Much of it pins the difference between what
 * enables an add button and what adding accepts, because the two trim by different rules.
 */
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsView.h"
#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsViewModel.h"
#include "EllowmarchHub/Dictionary/DictionaryChip.h"
#include "EllowmarchHub/Dictionary/SnippetRow.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DictionaryTabTest : public testing::Test {
protected:
    // The override is static, so the destructor has to clear it for the tests that follow.
    DictionaryTabTest() { PreferredLanguages::setOverride(QStringList{"en"}); }
    ~DictionaryTabTest() override { PreferredLanguages::setOverride(std::nullopt); }

    // A store whose list is empty after the two seeded defaults are deleted.
    void emptySnippets()
    {
        for (const Snippet& snippet : snippets.allSnippets())
            snippets.deleteSnippet(snippet.id);
    }

    QStringList chipTerms(const DictionaryAndSnippetsView& view) const
    {
        QStringList terms;
        for (DictionaryChip* chip : view.chips())
            terms << chip->term();
        return terms;
    }

    InMemoryLogStore log;
    FakeDesktopAppearance desktop;
    // Stores the terms and hands the same object back, so that a member initialiser can fill the
    // defaults before the dictionary is built from them.
    static UserDefaults& withTerms(UserDefaults& defaults, const QStringList& terms)
    {
        defaults.setStringList(SettingsKeys::personalDictionary, terms);
        return defaults;
    }

    UserDefaults defaults;
    // Members are built in declaration order, so the defaults must stay declared above this one.
    PersonalDictionaryInjector dictionary{withTerms(defaults, {"Kubernetes"})};
    QTemporaryDir folder;
    // Needs the folder declared above it, which is built earlier and removed only after the store
    // is gone.
    SnippetManager snippets{folder.filePath("snippets.json")};
};

TEST_F(DictionaryTabTest, TheButtonsEnableByTheirOwnTrimmingRules)
{
    DictionaryAndSnippetsViewModel model(dictionary, snippets);
    struct WordCase {
        const char* text;
        bool enabled;
    };
    // clang-format off
    const WordCase words[] = {
        {"",        false},
        {"   ",     false},
        {"\t ",     false},
        {"\u00a0",  false}, // no-break space is a space
        {"\n",      true},  // line breaks do not count as spaces here
        {" a ",     true},
    };
    // clang-format on
    for (const WordCase& c : words) {
        model.setNewWord(QString::fromUtf8(c.text));
        // A lone line break enables the button, yet addWord trims it away and adds nothing, as the
        // next test shows.
        EXPECT_EQ(model.canAddWord(), c.enabled) << c.text;
    }

    struct SnippetCase {
        const char* trigger;
        const char* expansion;
        bool enabled;
    };
    // clang-format off
    const SnippetCase cases[] = {
        {"",      "",    false},
        {"sig",   "",    false},
        {"",      "x",   false},
        {"   ",   "x",   true},
        {"sig",   "x",   true},
    };
    // clang-format on
    for (const SnippetCase& c : cases) {
        model.setNewTrigger(c.trigger);
        model.setNewExpansion(c.expansion);
        // The texts only have to be non-empty here: a trigger of three spaces enables the button,
        // and it is addSnippet that turns it down.
        EXPECT_EQ(model.canAddSnippet(), c.enabled) << c.trigger << "|" << c.expansion;
    }
}

TEST_F(DictionaryTabTest, AddingATermTrimsItStoresItAndEmptiesTheField)
{
    DictionaryAndSnippetsViewModel model(dictionary, snippets);
    struct Case {
        const char* typed;
        // The whole list after the step, sorted with capitals before small letters, which puts
        // "ellowmarch" last.
        QStringList words;
        const char* fieldAfter;
    };
    const Case cases[] = {
        {"  Ellowmarch \n", {"Ellowmarch", "Kubernetes"}, ""},
        {"Ellowmarch", {"Ellowmarch", "Kubernetes"}, ""}, // already there: field emptied all the same
        {"ellowmarch", {"Ellowmarch", "Kubernetes", "ellowmarch"}, ""},
        {"   ", {"Ellowmarch", "Kubernetes", "ellowmarch"}, "   "},
        {"\n", {"Ellowmarch", "Kubernetes", "ellowmarch"}, "\n"},
    };
    // The cases share one model and build on each other, so their order matters: the third finds
    // the term from the first and still adds its own, because a different case makes a different
    // word.
    for (const Case& c : cases) {
        model.setNewWord(c.typed);
        model.addWord();
        EXPECT_EQ(model.words(), c.words) << c.typed;
        // The field is emptied when the trimmed text is a term, even one already in the list, and
        // keeps its text when trimming leaves nothing.
        EXPECT_EQ(model.newWord(), c.fieldAfter) << c.typed;
    }
    // "Kubernetes" was there from the start, and the five entries added two terms.
    EXPECT_EQ(defaults.stringList(SettingsKeys::personalDictionary).value_or(QStringList()).size(), 3);

    model.removeWord("Kubernetes");
    EXPECT_EQ(model.words(), QStringList({"Ellowmarch", "ellowmarch"}));
    EXPECT_FALSE(defaults.stringList(SettingsKeys::personalDictionary)->contains("Kubernetes"));
    // A fresh injector on the same defaults shows that the removal reached the storage and not
    // just this model.
    PersonalDictionaryInjector reread(defaults);
    EXPECT_EQ(DictionaryAndSnippetsViewModel(reread, snippets).words(), QStringList({"Ellowmarch", "ellowmarch"}));
}

TEST_F(DictionaryTabTest, AddingASnippetTrimsBothTextsAndKeepsRepeatedTriggers)
{
    // The store starts with seeded snippets, which would upset the counts below.
    emptySnippets();
    DictionaryAndSnippetsViewModel model(dictionary, snippets);
    EXPECT_TRUE(model.snippets().empty());

    model.setNewTrigger("   ");
    model.setNewExpansion("x");
    model.addSnippet();
    // The trigger is blank once trimmed, so nothing is added and both fields keep their text.
    EXPECT_TRUE(model.snippets().empty());
    EXPECT_EQ(model.newTrigger(), "   ");
    EXPECT_EQ(model.newExpansion(), "x");

    // The same snippet is added twice: a trigger need not be unique, so two entries are expected.
    for (int round = 0; round < 2; ++round) {
        model.setNewTrigger("  my signature ");
        model.setNewExpansion("\n Best regards\nAnna  ");
        model.addSnippet();
        EXPECT_EQ(model.newTrigger(), "");
        EXPECT_EQ(model.newExpansion(), "");
    }
    ASSERT_EQ(model.snippets().size(), 2u);
    EXPECT_EQ(model.snippets().back().triggerPhrase, "my signature");
    // Trimming touches the ends alone; the line break inside stays.
    EXPECT_EQ(model.snippets().back().expansionText, "Best regards\nAnna");
    EXPECT_EQ(SnippetManager(folder.filePath("snippets.json")).allSnippets().size(), 2u);

    // Deleting goes by id, so of two snippets with equal texts just one leaves.
    model.deleteSnippet(model.snippets().front().id);
    EXPECT_EQ(model.snippets().size(), 1u);
}

TEST_F(DictionaryTabTest, TheViewAddsAndRemovesChipsAndRowsThroughItsFieldsAndButtons)
{
    emptySnippets();
    DictionaryAndSnippetsView view(dictionary, snippets);
    EXPECT_EQ(chipTerms(view), QStringList({"Kubernetes"}));
    EXPECT_TRUE(view.isSnippetHintShown());
    EXPECT_FALSE(view.addWordButton().isEnabled());
    EXPECT_FALSE(view.addSnippetButton().isEnabled());

    QTest::keyClicks(&view.wordField(), "   ");
    EXPECT_FALSE(view.addWordButton().isEnabled());
    QTest::keyClick(&view.wordField(), Qt::Key_Return);
    EXPECT_EQ(view.wordField().text(), "   ");
    // Typed after the three spaces still in the field, so the term has to be trimmed at both ends.
    QTest::keyClicks(&view.wordField(), "Anthropic  ");
    EXPECT_TRUE(view.addWordButton().isEnabled());
    QTest::keyClick(&view.wordField(), Qt::Key_Return);
    EXPECT_EQ(view.wordField().text(), "");
    EXPECT_EQ(chipTerms(view), QStringList({"Anthropic", "Kubernetes"}));

    // Chips follow the sorted word list, so the last one is "Kubernetes".
    view.chips().back()->removeButton().click();
    EXPECT_EQ(chipTerms(view), QStringList({"Anthropic"}));

    QTest::keyClicks(&view.triggerField(), "sig");
    EXPECT_FALSE(view.addSnippetButton().isEnabled());
    // Return obeys the same condition as the button: without an expansion it adds nothing.
    QTest::keyClick(&view.triggerField(), Qt::Key_Return);
    EXPECT_EQ(view.snippetRows().size(), 0u);
    QTest::keyClicks(&view.expansionField(), "Best regards");
    EXPECT_TRUE(view.addSnippetButton().isEnabled());
    QTest::keyClick(&view.expansionField(), Qt::Key_Return);
    ASSERT_EQ(view.snippetRows().size(), 1u);
    EXPECT_EQ(view.snippetRows().front()->trigger().text(), "sig");
    EXPECT_FALSE(view.isSnippetHintShown());
    EXPECT_EQ(view.triggerField().text(), "");

    view.snippetRows().front()->deleteButton().click();
    EXPECT_TRUE(view.snippetRows().empty());
    EXPECT_TRUE(view.isSnippetHintShown());
}

TEST_F(DictionaryTabTest, ALongExpansionIsCutAfterTwoLines)
{
    // The text repeats 27 characters 20 times, 540 in all, far more than two lines hold at the
    // width of 300 tested below.
    snippets.add("lorem", QString("lorem ipsum dolor sit amet ").repeated(20));
    DictionaryAndSnippetsView view(dictionary, snippets);
    view.resize(600, 800);
    // A new snippet goes to the end, after the seeded ones.
    const TextLabel& expansion = view.snippetRows().back()->expansion();
    const int oneLine = QFontMetrics(HubFont::system(12.5)).height();
    // Allows two lines and 2 pixels to spare; the next check makes sure that the text does wrap
    // and is not held to one line.
    EXPECT_LE(expansion.heightForWidth(300), 2 * oneLine + 2);
    EXPECT_GT(expansion.heightForWidth(300), oneLine);
}

} // namespace
