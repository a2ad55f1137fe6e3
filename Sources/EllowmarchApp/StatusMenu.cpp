/*
 * Fills the tray menu from the current settings and passes each choice on to the menu commands.
 * One hidden widget per build owns the items and submenus made for it, so a whole build can be
 * dropped by deleting that widget while the menu object stays. The menu rebuilds itself just
 * before it opens; between builds the two model setters change the existing items in place.
 * Pointers to single items are QPointers, since they go null when their build is deleted.
 */
#include "EllowmarchApp/StatusMenu.h"

#include "Base/BuildInfo.h"
#include "Base/PreferredLanguages.h"
#include "EllowmarchApp/KeyEquivalent.h"
#include "EllowmarchApp/LanguageMenu.h"
#include "EllowmarchApp/MenuCommands.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/ShellCommands.h"
#include "Platform/EventFlags.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/ShortcutManager.h"

namespace {

// A theme without this icon gives an empty QIcon, and the item then shows its text alone.
QIcon symbol(const char* themeName)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName));
}

// A menu reads a single ampersand as the mark of the item's access key.
QString shownAsWritten(QString title)
{
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace

StatusMenu::StatusMenu(MenuCommands& commands, PreferencesManager& preferences, ShellCommands& shell)
    : commands_(commands), preferences_(preferences), shell_(shell)
{
    menu_.setTitle(QString::fromUtf8(BuildInfo::displayName));
    // The signal comes before the menu appears, so the user sees settings as they are at that
    // moment. The direct build below gives the item getters and setters something to work on
    // before the first opening.
    connect(&menu_, &QMenu::aboutToShow, this, &StatusMenu::buildStatusMenu);
    buildStatusMenu();
}

StatusMenu::~StatusMenu()
{
    // The widget has no parent, so nothing else would delete the last build. A plain delete is
    // enough here, and it is harmless when the pointer is null.
    delete generation_;
}

void StatusMenu::buildStatusMenu()
{
    // actions() returns a copy of the list, so removing items inside the loop does not disturb it.
    // removeAction() only takes an item out and does not delete it.
    for (QAction* item : menu_.actions())
        menu_.removeAction(item);
    if (generation_)
        generation_->deleteLater();
    // Must come before the first addItem(), which makes its items children of this widget.
    generation_ = new QWidget;

    using namespace EllowmarchL10n::Menu;
    modelStatusMenuItem_ = addItem(shell_.currentModelStatusText(), nullptr);
    modelStatusMenuItem_->setEnabled(false);
    // The failure line and the retry item are made in each build, even without a failure, so that
    // setModelFailure() can show them later without a rebuild. It is called only after both exist,
    // as it returns early otherwise.
    modelFailureItem_ = addItem({}, nullptr);
    modelFailureItem_->setEnabled(false);
    retryItem_ = addItem(EllowmarchL10n::SpeechModel::tryAgain(), &MenuCommands::retryModelAction);
    retryItem_->setIcon(symbol("view-refresh"));
    setModelFailure(shell_.currentModelFailure());
    // Asked anew in each build, so the item is gone at the next opening once the permission is
    // granted.
    if (!ShortcutManager::checkAccessibilityPermissions(false)) {
        QAction* permission = addItem(grantAccessibility(), &MenuCommands::checkPermissionsAction);
        permission->setIcon(symbol("dialog-warning"));
        permission->setToolTip(permissionMissing());
    }
    menu_.addSeparator();

    QAction* hub = addItem(openHub(), &MenuCommands::openEllowmarchHubAction);
    hub->setShortcut(KeyEquivalent::sequence(QStringLiteral(","), EventFlags::command));
    hub->setIcon(symbol("window-new"));
    QAction* paste = addItem(pasteLatestTranscript(), &MenuCommands::pasteLatestTranscriptAction);
    paste->setShortcut(KeyEquivalent::sequence(QStringLiteral("v"), EventFlags::control | EventFlags::command));
    paste->setIcon(symbol("edit-paste"));
    QAction* scratchpadItem = addItem(scratchpad(), &MenuCommands::openScratchpadAction);
    // A disabled scratchpad shortcut leaves the item usable by click, but without a key beside it.
    const CustomShortcutModel shortcut = preferences_.scratchpadCustomShortcut();
    if (shortcut.isEnabled)
        scratchpadItem->setShortcut(KeyEquivalent::sequence(shortcut.keyEquivalent, shortcut.modifierMaskRaw));
    scratchpadItem->setIcon(symbol("accessories-text-editor"));
    menu_.addSeparator();

    translateMenuItem_ = addCheckItem(liveTranslation(), preferences_.isTranslateModeEnabled(),
                                      &MenuCommands::toggleTranslateModeAction);
    addCheckItem(smartRewrite(), preferences_.isSmartRewriteEnabled(), &MenuCommands::toggleSmartRewriteAction);
    addItem(editByVoice(), &MenuCommands::showEditByVoiceHelpAction)->setIcon(symbol("tools-wizard"));
    menu_.addSeparator();

    menu_.addMenu(triggerKeyMenu());
    menu_.addMenu(LanguageMenu::build(preferences_.language(), PreferredLanguages::current(), commands_, generation_));
    menu_.addMenu(whisperModelMenu());
    menu_.addSeparator();

    addItem(centerHUD(), &MenuCommands::resetHUDPositionAction);
    addItem(setupAssistant(), &MenuCommands::openOnboardingAction);
    addCheckItem(showInDock(), preferences_.isDockIconVisible(), &MenuCommands::toggleShowInDockAction);
    addItem(checkForUpdates(), &MenuCommands::checkForUpdatesAction)->setIcon(symbol("view-refresh"));
    menu_.addSeparator();

    QAction* quitItem = addItem(quit(), &MenuCommands::quitAction);
    quitItem->setShortcut(KeyEquivalent::sequence(QStringLiteral("q"), EventFlags::command));
}

void StatusMenu::setModelStatusText(const QString& text)
{
    // Null once the item's build has been deleted; the next build asks the shell for the text
    // anyway.
    if (modelStatusMenuItem_)
        modelStatusMenuItem_->setText(shownAsWritten(text));
}

void StatusMenu::setModelFailure(const QString& failure)
{
    if (!modelFailureItem_ || !retryItem_)
        return;
    modelFailureItem_->setText(shownAsWritten(failure));
    modelFailureItem_->setVisible(!failure.isEmpty());
    retryItem_->setVisible(!failure.isEmpty());
}

// Without a command the item is a plain line of text. With one, commands_ is the receiver, so the
// connection ends with either side.
QAction* StatusMenu::addItem(const QString& title, void (MenuCommands::*command)())
{
    auto* item = new QAction(shownAsWritten(title), generation_);
    if (command)
        connect(item, &QAction::triggered, &commands_, command);
    menu_.addAction(item);
    return item;
}

QAction* StatusMenu::addCheckItem(const QString& title, bool checked, void (MenuCommands::*command)(QAction*))
{
    auto* item = new QAction(shownAsWritten(title), generation_);
    item->setCheckable(true);
    item->setChecked(checked);
    // The command gets the item itself. Qt flips a checkable action before it emits triggered, so
    // with the setting off a click arrives with isChecked() already true.
    connect(item, &QAction::triggered, &commands_, [this, item, command] { (commands_.*command)(item); });
    menu_.addAction(item);
    return item;
}

QMenu* StatusMenu::triggerKeyMenu()
{
    auto* menu = new QMenu(EllowmarchL10n::Menu::triggerKey(), generation_);
    const TriggerKey selected = preferences_.triggerKey();
    const bool functionKeyFires = DefaultTriggerKey::shared().functionKeyFires();
    for (const TriggerKey key : TriggerKey::allCases()) {
        QAction* item = menu->addAction(key.displayName());
        // The key travels with the item, because the command is given nothing but the item.
        item->setData(QVariant::fromValue(key));
        item->setCheckable(true);
        item->setChecked(key == selected);
        // Shown, but not to be chosen, where it could never start a dictation.
        item->setEnabled(key != TriggerKey::fnKey || functionKeyFires);
        connect(item, &QAction::triggered, &commands_, [this, item] { commands_.selectTriggerKeyAction(item); });
    }
    return menu;
}

QMenu* StatusMenu::whisperModelMenu()
{
    auto* menu = new QMenu(EllowmarchL10n::Menu::whisperModel(), generation_);
    const WhisperModelVariant selected = preferences_.whisperModel();
    for (const WhisperModelVariant variant : WhisperModelVariant::allCases()) {
        QAction* item = menu->addAction(variant.displayName());
        item->setData(variant.rawValue());
        item->setCheckable(true);
        // The ticks are set one by one and no action group ties them together, so a click changes
        // only its own item; the next build sets them all again from the stored choice.
        item->setChecked(variant == selected);
        connect(item, &QAction::triggered, &commands_, [this, item] { commands_.selectWhisperModelAction(item); });
    }
    return menu;
}
