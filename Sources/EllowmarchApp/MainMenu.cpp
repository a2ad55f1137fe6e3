/*
 * Builds a menu bar for one window, adding the application, File, Edit and Window menus in that
 * order. Application items call MenuCommands or the helpers that minimize and restore the
 * program's visible windows, while the other menus work mainly on the window passed in. Edit
 * commands are matched by slot name against the focused widget at the time of use, so the bar
 * needs no knowledge of the window's text fields.
 */
#include "EllowmarchApp/MainMenu.h"

#include "Base/BuildInfo.h"
#include "EllowmarchApp/KeyEquivalent.h"
#include "EllowmarchApp/MenuCommands.h"
#include "Platform/EventFlags.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>

namespace MainMenu {

namespace {

using namespace EllowmarchL10n::Menu;

// The Command bit is always included and extra modifiers are added to it: redo passes shift with
// "z" and gets Ctrl+Shift+Z.
QKeySequence commandKey(const char* character, quint64 extraModifiers = 0)
{
    return KeyEquivalent::sequence(QString::fromLatin1(character), EventFlags::command | extraModifiers);
}

// The program's own windows as the window manager shows them: not the status panel, menus
// or tool windows.
QList<QWidget*> programWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt counts a minimized window as visible, so showAll still finds the windows that
        // hideProgram put away. The type must equal Qt::Window exactly, which leaves out dialogs,
        // tools and popups.
        if (widget->isVisible() && widget->windowType() == Qt::Window)
            windows.append(widget);
    }
    return windows;
}

void hideProgram()
{
    for (QWidget* window : programWindows())
        window->showMinimized();
}

void showAll()
{
    for (QWidget* window : programWindows()) {
        // Only minimized windows are restored; showNormal on a maximized one would shrink it.
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
}

void addApplicationMenu(QMenuBar& bar, MenuCommands& commands)
{
    QMenu* menu = bar.addMenu(QString::fromUtf8(BuildInfo::displayName));
    QObject::connect(menu->addAction(about()), &QAction::triggered, &commands, &MenuCommands::showAboutAction);
    menu->addSeparator();
    QAction* settingsItem = menu->addAction(settings());
    settingsItem->setShortcut(commandKey(","));
    QObject::connect(settingsItem, &QAction::triggered, &commands, &MenuCommands::openEllowmarchHubAction);
    QObject::connect(menu->addAction(checkForUpdates()), &QAction::triggered, &commands,
                     &MenuCommands::checkForUpdatesAction);
    menu->addSeparator();
    QAction* hide = menu->addAction(hideApp());
    hide->setShortcut(commandKey("h"));
    QObject::connect(hide, &QAction::triggered, hide, &hideProgram);
    QAction* show = menu->addAction(EllowmarchL10n::Menu::showAll());
    QObject::connect(show, &QAction::triggered, show, &showAll);
    menu->addSeparator();
    QAction* quitItem = menu->addAction(quit());
    quitItem->setShortcut(commandKey("q"));
    QObject::connect(quitItem, &QAction::triggered, &commands, &MenuCommands::quitAction);
}

void addFileMenu(QMenuBar& bar, QWidget& window)
{
    QMenu* menu = bar.addMenu(file());
    QAction* close = menu->addAction(closeWindow());
    close->setShortcut(commandKey("w"));
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
}

// The focused widget of the window when it has the slot (line and text editors do).
QWidget* answeringWidget(const QPointer<QWidget>& window, const char* slot)
{
    // The window's own focus widget is the child that holds or would regain the focus, so the
    // answer does not depend on the window being active. A destroyed window makes the QPointer
    // null and gives no target.
    QWidget* focus = window ? window->focusWidget() : nullptr;
    return focus && focus->metaObject()->indexOfSlot(slot) >= 0 ? focus : nullptr;
}

// The text commands go to the window's focused widget; items that it would not answer are
// disabled.
void addEditMenu(QMenuBar& bar, QWidget& window)
{
    struct TextCommand {
        QString title;
        QKeySequence keys;
        const char* slot;
    };
    const TextCommand textCommands[] = {
        {undo(), commandKey("z"), "undo()"},   {redo(), commandKey("z", EventFlags::shift), "redo()"},
        {cut(), commandKey("x"), "cut()"},     {copy(), commandKey("c"), "copy()"},
        {paste(), commandKey("v"), "paste()"}, {selectAll(), commandKey("a"), "selectAll()"},
    };
    QMenu* menu = bar.addMenu(edit());
    std::vector<std::pair<QAction*, const char*>> items;
    for (const TextCommand& command : textCommands) {
        // The count is 2 only when cut is about to be added, so a single separator falls between
        // redo and cut.
        if (items.size() == 2)
            menu->addSeparator();
        QAction* item = menu->addAction(command.title);
        item->setShortcut(command.keys);
        // The target is looked up again on each trigger, because a shortcut works without opening
        // the menu and the focus may have moved since the items were last enabled. The lookup
        // needs the full signature, "undo()", but invokeMethod takes the bare name, so the two
        // parentheses are cut off to leave "undo".
        QObject::connect(item, &QAction::triggered, &window, [window = QPointer(&window), slot = command.slot] {
            if (QWidget* focus = answeringWidget(window, slot))
                QMetaObject::invokeMethod(focus, QByteArray(slot).chopped(2).constData());
        });
        items.emplace_back(item, command.slot);
    }
    // The list is copied into the lambda because the local one ends with this function. The item
    // pointers stay good for the connection's life: the items are children of the menu that sends
    // the signal.
    QObject::connect(menu, &QMenu::aboutToShow, &window, [window = QPointer(&window), items] {
        for (const auto& [item, slot] : items)
            item->setEnabled(answeringWidget(window, slot) != nullptr);
    });
}

void addWindowMenu(QMenuBar& bar, QWidget& window)
{
    // Qualified because the parameter named window hides the title function.
    QMenu* menu = bar.addMenu(EllowmarchL10n::Menu::window());
    QAction* minimizeItem = menu->addAction(minimize());
    minimizeItem->setShortcut(commandKey("m"));
    QObject::connect(minimizeItem, &QAction::triggered, &window, &QWidget::showMinimized);
    QObject::connect(menu->addAction(zoom()), &QAction::triggered, &window,
                     [&window] { window.isMaximized() ? window.showNormal() : window.showMaximized(); });
    menu->addSeparator();
    // showAll raises the windows in list order, so this one is raised and activated after it to
    // end up in front.
    QObject::connect(menu->addAction(bringAllToFront()), &QAction::triggered, &window, [&window] {
        showAll();
        window.raise();
        window.activateWindow();
    });
}

} // namespace

QMenuBar* build(MenuCommands& commands, QWidget& window)
{
    auto* bar = new QMenuBar(&window);
    addApplicationMenu(*bar, commands);
    addFileMenu(*bar, window);
    addEditMenu(*bar, window);
    addWindowMenu(*bar, window);
    return bar;
}

} // namespace MainMenu
