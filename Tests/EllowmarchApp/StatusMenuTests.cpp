/*
 * Checks the status menu as a user would see it, by turning its items into lines of text and, for
 * the colours, by measuring pictures of the drawn menu. A test sets preferences or fakes, lets
 * `statusMenu()` build the menu on first use, and calls `open()` to make it take up later changes.
 * Items are then looked up by title or triggered, and the effect is read from the rebuilt menu.
 * Opening or choosing can replace items, so they have to be looked up again afterwards. The tests
 * at the end also change the application's palette and restore it.
 */
#include "MenuHarness.h"

#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "EllowmarchApp/StatusMenu.h"
#include "EllowmarchHub/Theme/ThemedApplication.h"
#include "Platform/EventFlags.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Support/QStringPrinting.h"
#include "Support/TextContrast.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace {

// One line per item shown: its title (or "---"), then its shortcut, check mark, "disabled"
// and ">" for a submenu.
QStringList describe(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* item : menu.actions()) {
        // Hidden items are left out, so the lines match what is on screen and not the full list of
        // actions.
        if (!item->isVisible())
            continue;
        if (item->isSeparator()) {
            lines << QStringLiteral("---");
            continue;
        }
        // Qt takes a single ampersand in a title as the mark of a shortcut letter, so a visible
        // one is stored doubled. It is made single again here, and "Style && Grammar" reads "Style
        // & Grammar".
        QString line = QString(item->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        // The suffixes come in a fixed order that the expected texts rely on: a key that is
        // checkable, unchecked and disabled ends in " ( ) disabled".
        if (!item->shortcut().isEmpty())
            line += QStringLiteral(" [") + item->shortcut().toString() + u']';
        if (item->isCheckable())
            line += item->isChecked() ? QStringLiteral(" (x)") : QStringLiteral(" ( )");
        if (!item->isEnabled())
            line += QStringLiteral(" disabled");
        if (item->menu())
            line += QStringLiteral(" >");
        lines << line;
    }
    return lines;
}

// Searches this level only and returns null if no submenu has the title; a nested one takes two
// calls. Titles are compared as stored, with doubled ampersands.
QMenu* submenu(const QMenu& menu, const QString& title)
{
    for (const QAction* item : menu.actions()) {
        if (item->menu() && item->text() == title)
            return item->menu();
    }
    return nullptr;
}

// Finds the first item with this stored title, including hidden ones, or null. Callers that use
// the result directly rely on the item being there.
QAction* item(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

class StatusMenuTest : public MenuHarness {
protected:
    // The menu is built at the first call and kept, so whatever a test prepares before that call
    // is already part of the first build.
    StatusMenu& statusMenu()
    {
        if (!statusMenu_)
            statusMenu_ = std::make_unique<StatusMenu>(*commands_, preferences_, shell_);
        return *statusMenu_;
    }
    // Sends the signal that Qt emits just before a menu appears, which makes the menu refresh
    // without putting a window on the screen.
    void open() { emit statusMenu().menu().aboutToShow(); }

    // As a member of the derived class it is destroyed before the harness's commands, preferences
    // and shell, which it was built from.
    std::unique_ptr<StatusMenu> statusMenu_;
};

TEST_F(StatusMenuTest, ListsEveryItemWithItsStateInEnglishAndGerman)
{
    // With the shortcut disabled, the scratchpad line below has no key in brackets.
    CustomShortcutModel::disabled().save(defaults_);
    statusMenu();
    EXPECT_EQ(statusMenu().menu().title(), "Ellowmarch");
    EXPECT_EQ(describe(statusMenu().menu()), QStringList({
                                                 "Whisper bereit disabled",
                                                 "---",
                                                 "Ellowmarch Hub... [Ctrl+,]",
                                                 "Paste Latest Transcript [Meta+Ctrl+V]",
                                                 "Scratchpad...",
                                                 "---",
                                                 "Live Translation (~100 Languages \u2192 EN) ( )",
                                                 "AI Style & Grammar Polish ( )",
                                                 "Edit Selected Text by Voice...",
                                                 "---",
                                                 "Dictation Key >",
                                                 "Language >",
                                                 "Whisper Model >",
                                                 "---",
                                                 "Center HUD Position",
                                                 "Setup Assistant...",
                                                 "Show in Taskbar ( )",
                                                 "Check for Updates...",
                                                 "---",
                                                 "Quit Ellowmarch [Ctrl+Q]",
                                             }));

    // Nothing changes in the built menu until it is opened again; language, check marks and titles
    // are then all taken up together. The status line stays as it is because its text comes from
    // the shell.
    useGerman(true);
    preferences_.setTranslateModeEnabled(true);
    preferences_.setSmartRewriteEnabled(true);
    preferences_.setDockIconVisible(true);
    open();
    EXPECT_EQ(describe(statusMenu().menu()), QStringList({
                                                 "Whisper bereit disabled",
                                                 "---",
                                                 "Ellowmarch Hub... [Ctrl+,]",
                                                 "Neuestes Diktat einf\u00FCgen [Meta+Ctrl+V]",
                                                 "Scratchpad...",
                                                 "---",
                                                 "Live-\u00DCbersetzung (~100 Sprachen \u2192 EN) (x)",
                                                 "KI-Politur (Stil & Grammatik) (x)",
                                                 "Markierten Text per Sprache bearbeiten...",
                                                 "---",
                                                 "Diktier-Taste >",
                                                 "Sprache >",
                                                 "Whisper-Modell >",
                                                 "---",
                                                 "HUD-Position zentrieren",
                                                 "Setup-Assistent...",
                                                 "In der Taskleiste anzeigen (x)",
                                                 "Nach Updates suchen...",
                                                 "---",
                                                 "Ellowmarch beenden [Ctrl+Q]",
                                             }));
    // Asked for after the refresh, the accessor must give the item that is now in the menu.
    EXPECT_EQ(statusMenu().translateMenuItem()->text(), "Live-\u00DCbersetzung (~100 Sprachen \u2192 EN)");
}

TEST_F(StatusMenuTest, ThePermissionItemShowsOnlyWhileThePermissionIsMissing)
{
    // Set before the first build, so the item has to be there without the menu being opened.
    keyboardAccess_.trusted = false;
    const QStringList withoutPermission = describe(statusMenu().menu());
    ASSERT_GE(withoutPermission.size(), 3);
    EXPECT_EQ(withoutPermission.mid(0, 3),
              QStringList({"Whisper bereit disabled", "Grant Accessibility Permissions...", "---"}));
    EXPECT_EQ(item(statusMenu().menu(), "Grant Accessibility Permissions...")->toolTip(), "Permission missing");
    // Showing the item must not ask for the permission by itself; no prompt may appear before the
    // user chooses it.
    EXPECT_EQ(keyboardAccess_.prompts, 0);

    keyboardAccess_.trusted = true;
    open();
    EXPECT_EQ(describe(statusMenu().menu()).mid(0, 2), QStringList({"Whisper bereit disabled", "---"}));
}

TEST_F(StatusMenuTest, TheScratchpadItemShowsTheSavedShortcut)
{
    CustomShortcutModel::optionShiftS().save(defaults_);
    EXPECT_EQ(item(statusMenu().menu(), "Scratchpad...")->shortcut(), QKeySequence(QStringLiteral("Alt+Shift+S")));
    CustomShortcutModel::disabled().save(defaults_);
    open();
    // Reopening has to clear the old key, not just set a new one: Alt+Shift+S was on the item
    // before.
    EXPECT_TRUE(item(statusMenu().menu(), "Scratchpad...")->shortcut().isEmpty());
}

TEST_F(StatusMenuTest, TheStatusLineFollowsTheModelWhileTheMenuIsOpen)
{
    // This changes the line in place, without opening the menu.
    statusMenu().setModelStatusText(QStringLiteral("Lade Modell... 40%"));
    EXPECT_EQ(statusMenu().modelStatusMenuItem()->text(), "Lade Modell... 40%");
    // The shell has the last word: opening reads its text again and replaces the progress text set
    // above.
    shell_.modelStatusText = QStringLiteral("Whisper bereit");
    open();
    EXPECT_EQ(statusMenu().modelStatusMenuItem()->text(), "Whisper bereit");
}

TEST_F(StatusMenuTest, AModelThatFailedShowsWhyAndAnItemThatTriesAgain)
{
    shell_.modelStatusText = QStringLiteral("Whisper · Fehler");
    shell_.modelFailure = QStringLiteral("Ladefehler: Der Modell-Hub ist nicht erreichbar (Connection refused).");
    useGerman(true);
    open();
    EXPECT_EQ(describe(statusMenu().menu()).mid(0, 4),
              QStringList({"Whisper · Fehler disabled",
                           "Ladefehler: Der Modell-Hub ist nicht erreichbar (Connection refused). disabled",
                           "Erneut versuchen", "---"}));

    item(statusMenu().menu(), "Erneut versuchen")->trigger();
    // The retry runs as asynchronous work in virtual time, so its log message and the engine's
    // status are there only after the scheduler has run.
    scheduler_.runAll();
    EXPECT_EQ(messages().filter("Erneuter Versuch, das Modell zu laden, fehlgeschlagen").size(), 1);
    EXPECT_EQ(engine_->status(), InferenceStatus::error("Ladefehler: not a speech model"));

    // A later status takes them away in place, also while the menu is showing.
    statusMenu().setModelFailure({});
    // The shell still reports its failure, so a refresh would bring both items back. Their absence
    // shows that the call itself removed them.
    EXPECT_EQ(describe(statusMenu().menu()).mid(0, 2), QStringList({"Whisper · Fehler disabled", "---"}));
}

TEST_F(StatusMenuTest, WithoutStoredChoicesTheDefaultKeyAndModelAreChecked)
{
    // No key or model is stored, so the marks show the defaults that the preferences answer with.
    EXPECT_EQ(
        describe(*submenu(statusMenu().menu(), "Dictation Key")),
        QStringList({"Fn / Globe Key (x)", "Right Option (\u2325 Option) ( )", "Right Command (\u2318 Command) ( )"}));
    EXPECT_EQ(describe(*submenu(statusMenu().menu(), "Whisper Model")),
              QStringList({"Large-v3-Turbo (Highest accuracy, ~874MB) (x)", "Small (Well balanced, ~264MB) ( )",
                           "Base (Ultra fast, ~148MB) ( )"}));

    // Stored choices move the mark, and each submenu keeps exactly one.
    useGerman(true);
    preferences_.setTriggerKey(TriggerKey::rightCommand);
    preferences_.setWhisperModel(WhisperModelVariant::base);
    open();
    EXPECT_EQ(describe(*submenu(statusMenu().menu(), "Diktier-Taste")),
              QStringList({"Fn / Globe-Taste ( )", "Rechte Wahltaste (\u2325 Option) ( )",
                           "Rechte Befehlstaste (\u2318 Command) (x)"}));
    EXPECT_EQ(describe(*submenu(statusMenu().menu(), "Whisper-Modell")),
              QStringList({"Large-v3-Turbo (H\u00F6chste Genauigkeit, ~874MB) ( )",
                           "Small (Sehr ausgewogen, ~264MB) ( )", "Base (Ultraschnell, ~148MB) (x)"}));
}

TEST_F(StatusMenuTest, WhereFnCannotFireItIsShownDisabledAndTheLayoutsKeyIsChecked)
{
    DefaultTriggerKey withoutFn(false, keyboardLayout_);
    // Has to happen before the menu is first built, since the build asks the shared object which
    // key is the default and whether Fn can fire.
    DefaultTriggerKey::setShared(&withoutFn);
    keyboardLayout_.switchLayout(true);
    EXPECT_EQ(describe(*submenu(statusMenu().menu(), "Dictation Key")),
              QStringList({"Fn / Globe Key ( ) disabled", "Right Option (\u2325 Option) ( )",
                           "Right Command (\u2318 Command) (x)"}));
    // `withoutFn` ends with this function, before the fixture is taken down, so the shared pointer
    // must go back to the fixture's object here.
    DefaultTriggerKey::setShared(&defaultTriggerKey_);
}

TEST_F(StatusMenuTest, TheSelectedLanguageIsAddedToThePreferredOnesAndCheckedTwice)
{
    // The region is dropped: en-US and en-GB give one English entry and de-CH gives German. French
    // is not among the preferred languages and is added at the end because it is selected.
    PreferredLanguages::setOverride(QStringList{"en-US", "de-CH", "en-GB"});
    preferences_.setLanguage(*TranscriptionLanguage::fromRawValue("fr"));
    QMenu* languages = submenu(statusMenu().menu(), "Language");
    ASSERT_NE(languages, nullptr);
    const QStringList lines = describe(*languages);
    EXPECT_EQ(lines.mid(0, 7),
              QStringList({"Auto-Detect ( )", "---", TranscriptionLanguage::english().menuTitle() + " ( )",
                           TranscriptionLanguage::german().menuTitle() + " ( )",
                           TranscriptionLanguage::fromRawValue("fr")->menuTitle() + " (x)", "---", "All Languages >"}));
    QMenu* all = submenu(*languages, "All Languages");
    ASSERT_NE(all, nullptr);
    // The full list has one action for each language and no separators, so the counts can be
    // compared directly.
    EXPECT_EQ(all->actions().size(), TranscriptionLanguage::allLanguages().size());
    EXPECT_EQ(describe(*all).filter(QStringLiteral("(x)")),
              QStringList{TranscriptionLanguage::fromRawValue("fr")->menuTitle() + " (x)"});
    // The action's data holds the raw code, which identifies the language independently of the
    // displayed title.
    EXPECT_EQ(all->actions().first()->data().toString(), TranscriptionLanguage::allLanguages().first().rawValue());
}

TEST_F(StatusMenuTest, AutomaticDetectionWithoutSupportedPreferredLanguagesHasOneSeparator)
{
    // This preferred language is not supported, so no entry stands between the two groups. The
    // separators around them must collapse into one instead of standing side by side.
    PreferredLanguages::setOverride(QStringList{"tlh"});
    QMenu* languages = submenu(statusMenu().menu(), "Language");
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(describe(*languages), QStringList({"Auto-Detect (x)", "---", "All Languages >"}));
    EXPECT_EQ(languages->actions().first()->data().toString(), "auto");
}

TEST_F(StatusMenuTest, ChoosingAnItemRebuildsTheMenuFromInsideTheItemSafely)
{
    // Two ways lead to a rebuild: a chosen language asks for it through this signal, a chosen key
    // through the notification below.
    QObject::connect(commands_.get(), &MenuCommands::statusMenuRebuildRequested, &statusMenu(),
                     &StatusMenu::buildStatusMenu);
    // As the shell does when the key is announced: inside the item's own action.
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchTriggerKeyChanged,
        [this](const Notification&) { statusMenu().buildStatusMenu(); });
    // Index 1 is Right Option, after Fn. The QPointer becomes null when the action is destroyed,
    // which makes the moment of deletion visible.
    QPointer<QAction> rightOption = submenu(statusMenu().menu(), "Dictation Key")->actions().at(1);
    // The rebuild runs inside this call. If it deleted the old items at once, the action would be
    // destroyed while its own trigger is still running.
    rightOption->trigger();
    NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(describe(*submenu(statusMenu().menu(), "Dictation Key")).filter("(x)"),
              QStringList{"Right Option (\u2325 Option) (x)"});
    // No event loop runs in the test, so deletions put off until later are carried out here by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rightOption) << "the previous build's items are deleted once the action has returned";

    // The menu has been rebuilt since, so the language item is looked up from the top again.
    QPointer<QAction> german = item(*submenu(*submenu(statusMenu().menu(), "Language"), "All Languages"),
                                    TranscriptionLanguage::german().menuTitle());
    ASSERT_TRUE(german);
    german->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(german);
    EXPECT_EQ(preferences_.language(), TranscriptionLanguage::german());
    EXPECT_EQ(describe(*submenu(*submenu(statusMenu().menu(), "Language"), "All Languages")).filter("(x)"),
              QStringList{TranscriptionLanguage::german().menuTitle() + " (x)"});
}

} // namespace

namespace {

// What was measured in one picture: the background colour and one contrast value for each visible
// item, in menu order. Equal order lets a light and a dark reading be compared by index.
struct MenuReading {
    QColor canvas;
    std::vector<double> contrasts;
};

MenuReading read(QMenu& menu)
{
    // The application's new palette reaches its widgets with the next pass of the event loop.
    QApplication::processEvents();
    // The menu is shown before it is pictured so that it is laid out and `actionGeometry` matches
    // the rows in the image.
    menu.popup(QPoint(0, 0));
    const QImage picture = menu.grab().toImage();
    MenuReading reading{TextContrast::background(picture, picture.rect()), {}};
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->isVisible())
            reading.contrasts.push_back(TextContrast::rendered(picture, menu.actionGeometry(action)));
    }
    menu.hide();
    return reading;
}

// The menu and its submenus switch with the desktop's appearance while the program runs; in
// dark each item stands out as the windows' texts do (see ReadableWindowsTests).
TEST_F(StatusMenuTest, TheMenuAndItsSubmenusTakeTheDarkAppearance)
{
    FakeDesktopAppearance desktop;
    ThemedApplication::follow();
    QMenu& menu = statusMenu().menu();
    open();
    for (QMenu* shown :
         {&menu, submenu(menu, "Dictation Key"), submenu(menu, "Language"), submenu(menu, "Whisper Model")}) {
        // Stops at a submenu that was not found, before the pointer is used.
        ASSERT_TRUE(shown);
        SCOPED_TRACE(shown->title().toStdString());
        emit shown->aboutToShow();
        desktop.setColorScheme(DesktopAppearance::ColorScheme::light);
        const MenuReading light = read(*shown);
        desktop.setColorScheme(DesktopAppearance::ColorScheme::dark);
        const MenuReading dark = read(*shown);
        // The two limits lie far apart, so a canvas that ignored the switch would fail one of
        // them.
        EXPECT_GT(TextContrast::luminance(light.canvas), 0.5);
        EXPECT_LT(TextContrast::luminance(dark.canvas), 0.05);
        // A fatal check, because the loop below uses the dark index on the light values.
        ASSERT_EQ(dark.contrasts.size(), light.contrasts.size());
        // The demand follows the light reading but is capped. An item at 10 in light counts as 4.5
        // and needs 2.7 in dark; a disabled item at 3 needs only 1.8.
        for (size_t i = 0; i < dark.contrasts.size(); ++i)
            EXPECT_GE(dark.contrasts[i], 0.6 * std::min(light.contrasts[i], 4.5)) << i;
    }
    // The palette belongs to the whole application, so it is reset for the tests that follow.
    QApplication::setPalette(QPalette());
}

// The box of an unchecked item: the style draws it as an outline darkened from the window
// colour, which on a dark menu would be darker than the menu itself.
double uncheckedBoxContrast(QMenu& menu)
{
    QApplication::processEvents();
    menu.popup(QPoint(0, 0));
    const QImage picture = menu.grab().toImage();
    // Starts at 21, the highest contrast ratio possible, so any measured box can lower it. A menu
    // without unchecked items would return 21 unchanged.
    double weakest = 21;
    for (QAction* action : menu.actions()) {
        if (action->isCheckable() && !action->isChecked() && action->isVisible()) {
            const QRect row = menu.actionGeometry(action);
            // Only the left 24 pixels of the row are measured, where the box is drawn; the title's
            // stronger contrast would otherwise hide a faint box.
            weakest = std::min(weakest, TextContrast::rendered(picture, QRect(row.topLeft(), QSize(24, row.height()))));
        }
    }
    menu.hide();
    return weakest;
}

TEST_F(StatusMenuTest, AnUncheckedItemShowsItsBoxInDarkAsClearlyAsInLight)
{
    FakeDesktopAppearance desktop;
    ThemedApplication::follow();
    QMenu& menu = statusMenu().menu();
    open();
    desktop.setColorScheme(DesktopAppearance::ColorScheme::light);
    const double light = uncheckedBoxContrast(menu);
    desktop.setColorScheme(DesktopAppearance::ColorScheme::dark);
    const double dark = uncheckedBoxContrast(menu);
    // Makes sure that the box is visible in light at all; without this floor, two equally
    // invisible boxes would pass the comparison below.
    EXPECT_GT(light, 1.5);
    EXPECT_GE(dark, light);
    QApplication::setPalette(QPalette());
}

} // namespace
