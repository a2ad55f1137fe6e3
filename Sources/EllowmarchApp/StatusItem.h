#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

// The program's icon in the system tray. Both a right and a left click open its menu,
// which the item shows but does not own. Only shown where a tray exists.
class StatusItem : public QObject {
    Q_OBJECT

public:
    explicit StatusItem(QMenu& menu, QObject* parent = nullptr);

    void show();

private:
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

    QMenu& menu_;
    QSystemTrayIcon trayIcon_;
};
