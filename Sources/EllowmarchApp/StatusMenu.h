#pragma once

#include <QMenu>
#include <QPointer>

class MenuCommands;
class PreferencesManager;
class ShellCommands;

// The menu of the program's tray icon. Its items are made anew from the current settings
// each time it opens and on every rebuild; the menu object itself stays. A rebuild may come
// from inside one of the menu's own actions, so the previous items are only taken out of
// the menu and deleted on a later pass of the event loop. Main thread.
class StatusMenu : public QObject {
    Q_OBJECT

public:
    StatusMenu(MenuCommands& commands, PreferencesManager& preferences, ShellCommands& shell);
    ~StatusMenu() override;

    QMenu& menu() { return menu_; }

    void buildStatusMenu();
    // Also while the menu is showing.
    void setModelStatusText(const QString& text);
    // The reason the speech model failed, and the item that tries again, below its status line;
    // an empty failure hides both. Also while the menu is showing: the items stay in place.
    void setModelFailure(const QString& failure);

    // The items of the latest build.
    QAction* modelStatusMenuItem() const { return modelStatusMenuItem_; }
    QAction* translateMenuItem() const { return translateMenuItem_; }

private:
    QAction* addItem(const QString& title, void (MenuCommands::*command)());
    QAction* addCheckItem(const QString& title, bool checked, void (MenuCommands::*command)(QAction*));
    QMenu* triggerKeyMenu();
    QMenu* whisperModelMenu();

    MenuCommands& commands_;
    PreferencesManager& preferences_;
    ShellCommands& shell_;
    QMenu menu_;
    // Parent of the current build's items and submenus.
    QPointer<QWidget> generation_;
    QPointer<QAction> modelStatusMenuItem_;
    QPointer<QAction> modelFailureItem_;
    QPointer<QAction> retryItem_;
    QPointer<QAction> translateMenuItem_;
};
