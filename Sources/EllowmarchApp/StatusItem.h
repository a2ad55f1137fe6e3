#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

// The program's icon in the system tray and the menu it opens. Only shown where a tray
// exists; the menu's texts are chosen when the item is built.
class StatusItem : public QObject {
    Q_OBJECT

public:
    explicit StatusItem(QObject* parent = nullptr);

    void show();

signals:
    void quitRequested();

private:
    QMenu menu_;
    QSystemTrayIcon trayIcon_;
};
