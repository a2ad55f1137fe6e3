/*
 * Builds the real menu bar with MainMenu::build() and checks its titles, shortcuts and effects,
 * then feeds key events straight to QuitShortcutFilter. The menu tests trigger the actions
 * themselves instead of opening menus or pressing keys, and read the outcome from the fixture's
 * text field, its window or the harness's recording shell. Items are looked up by their English
 * titles, which works because the harness starts each test in English. The filter test needs no
 * menus, so it does without the harness.
 */
#include "MenuHarness.h"

#include "EllowmarchApp/MainMenu.h"
#include "EllowmarchApp/QuitShortcutFilter.h"
#include "Support/QStringPrinting.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "Title [keys]" per item, "---" for a separator, one list per menu headed by its title.
QList<QStringList> describe(const QMenuBar& bar)
{
    QList<QStringList> menus;
    // Order counts as well as text, since the lists are compared whole. Each entry of the bar must
    // have a menu, because menu() is used without a null check.
    for (const QAction* top : bar.actions()) {
        QStringList lines{top->text()};
        for (const QAction* item : top->menu()->actions()) {
            QString line = item->isSeparator() ? QStringLiteral("---") : item->text();
            // toString() gives the portable form by default, so key names read "Ctrl+Shift+Z" in
            // the German menus too.
            if (!item->shortcut().isEmpty())
                line += QStringLiteral(" [") + item->shortcut().toString() + u']';
            lines << line;
        }
        menus << lines;
    }
    return menus;
}

// Returns the first item whose title matches exactly, or null. The tests use the result at once,
// so a renamed item crashes the test instead of failing an expectation.
QAction* find(const QMenuBar& bar, const QString& title)
{
    for (const QAction* top : bar.actions()) {
        for (QAction* item : top->menu()->actions()) {
            if (item->text() == title)
                return item;
        }
    }
    return nullptr;
}

class MainMenuTest : public MenuHarness {
protected:
    MainMenuTest()
    {
        // The layout hands the field and the button to window_, which deletes them.
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(field_);
        layout->addWidget(button_);
    }

    QWidget window_;
    QLineEdit* field_ = new QLineEdit;
    QPushButton* button_ = new QPushButton(QStringLiteral("OK"));
};

TEST_F(MainMenuTest, HoldsTheApplicationFileEditAndWindowMenusInEnglishAndGerman)
{
    const QList<QStringList> english = {
        {"Ellowmarch", "About Ellowmarch", "---", "Settings... [Ctrl+,]", "Check for Updates...", "---",
         "Hide Ellowmarch [Ctrl+H]", "Show All", "---", "Quit Ellowmarch [Ctrl+Q]"},
        {"File", "Close Window [Ctrl+W]"},
        {"Edit", "Undo [Ctrl+Z]", "Redo [Ctrl+Shift+Z]", "---", "Cut [Ctrl+X]", "Copy [Ctrl+C]", "Paste [Ctrl+V]",
         "Select All [Ctrl+A]"},
        {"Window", "Minimize [Ctrl+M]", "Zoom", "---", "Bring All to Front"},
    };
    EXPECT_EQ(describe(*MainMenu::build(*commands_, window_)), english);

    // The language has to change before the second build, which gets a fresh window so that the
    // first bar plays no part in it.
    useGerman(true);
    QWidget germanWindow;
    const QList<QStringList> german = {
        {"Ellowmarch", "\u00DCber Ellowmarch", "---", "Einstellungen... [Ctrl+,]", "Nach Updates suchen...", "---",
         "Ellowmarch ausblenden [Ctrl+H]", "Alle einblenden", "---", "Ellowmarch beenden [Ctrl+Q]"},
        {"Ablage", "Fenster schlie\u00DFen [Ctrl+W]"},
        {"Bearbeiten", "Widerrufen [Ctrl+Z]", "Wiederholen [Ctrl+Shift+Z]", "---", "Ausschneiden [Ctrl+X]",
         "Kopieren [Ctrl+C]", "Einf\u00FCgen [Ctrl+V]", "Alle ausw\u00E4hlen [Ctrl+A]"},
        {"Fenster", "Minimieren [Ctrl+M]", "Zoomen", "---", "Alle nach vorne bringen"},
    };
    EXPECT_EQ(describe(*MainMenu::build(*commands_, germanWindow)), german);
}

TEST_F(MainMenuTest, TextCommandsActOnTheFocusedFieldAndAreDisabledElsewhere)
{
    QMenuBar* bar = MainMenu::build(*commands_, window_);
    window_.show();
    field_->setText(QStringLiteral("hello"));
    field_->setFocus();
    // Index 2 is Edit, after the program's own menu and File. No menu really opens here, so
    // aboutToShow is emitted by hand to bring the items' enabled state up to date with the focus.
    QMenu* edit = bar->actions().at(2)->menu();
    emit edit->aboutToShow();
    ASSERT_TRUE(find(*bar, "Select All")->isEnabled());
    find(*bar, "Select All")->trigger();
    EXPECT_EQ(field_->selectedText(), "hello");
    // Each step builds on the one before: Select All marks "hello", Cut empties the field, and
    // Undo brings "hello" back.
    find(*bar, "Cut")->trigger();
    EXPECT_EQ(field_->text(), "");
    find(*bar, "Undo")->trigger();
    EXPECT_EQ(field_->text(), "hello");

    button_->setFocus();
    emit edit->aboutToShow();
    // Separators are skipped because an action is enabled by default, which says nothing about the
    // text commands.
    for (const QAction* item : edit->actions())
        EXPECT_FALSE(item->isEnabled() && !item->isSeparator()) << item->text().toStdString();
    find(*bar, "Paste")->trigger();
    EXPECT_EQ(field_->text(), "hello");
}

TEST_F(MainMenuTest, ItemsReachTheCommandsAndTheWindow)
{
    QMenuBar* bar = MainMenu::build(*commands_, window_);
    window_.show();
    find(*bar, "Settings...")->trigger();
    find(*bar, "Check for Updates...")->trigger();
    EXPECT_EQ(shell_.requests, QStringList({"hub history", "updates"}));
    // The window was shown above, so being invisible now can only come from the item. Closing
    // merely hides it, and the fixture still owns it.
    find(*bar, "Close Window")->trigger();
    EXPECT_FALSE(window_.isVisible());
}

TEST(QuitShortcutFilter, CtrlQQuitsWithOrWithoutAltAndCtrlShiftQPassesOn)
{
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool quits;
    };
    // Ctrl is required, Alt makes no difference, and Shift or another key lets the press through.
    const KeyCase cases[] = {
        {Qt::Key_Q, Qt::ControlModifier, true},
        {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Q, Qt::NoModifier, false},
        {Qt::Key_Q, Qt::AltModifier, false},
        {Qt::Key_W, Qt::ControlModifier, false},
    };
    int quits = 0;
    QuitShortcutFilter filter([&] { ++quits; });
    QObject target;
    target.installEventFilter(&filter);
    for (const KeyCase& keyCase : cases) {
        SCOPED_TRACE(testing::Message() << keyCase.key << " " << keyCase.modifiers.toInt());
        const int before = quits;
        QKeyEvent press(QEvent::KeyPress, keyCase.key, keyCase.modifiers);
        // A plain QObject does not handle key events, so true means that the filter swallowed the
        // press.
        EXPECT_EQ(QCoreApplication::sendEvent(&target, &press), keyCase.quits);
        EXPECT_EQ(quits - before, keyCase.quits ? 1 : 0);
    }
    // Only the press quits; the release of the same keys goes on to its target.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &release));
}

} // namespace
