/*
 * Puts the given menu behind a tray icon. Qt opens a context menu by itself on a right click, so
 * only the left click is handled here.
 */
#include "EllowmarchApp/StatusItem.h"

#include "Base/BuildInfo.h"

#include <QCursor>
#include <QMenu>

StatusItem::StatusItem(QMenu& menu, QObject* parent) : QObject(parent), menu_(menu)
{
    trayIcon_.setIcon(QIcon(QStringLiteral(":/Icons/ellowmarch.svg")));
    trayIcon_.setToolTip(QString::fromUtf8(BuildInfo::displayName));
    trayIcon_.setContextMenu(&menu_);
    connect(&trayIcon_, &QSystemTrayIcon::activated, this, &StatusItem::handleActivation);
}

void StatusItem::show()
{
    trayIcon_.show();
}

void StatusItem::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    // Other reasons are ignored, among them Context, for which Qt already shows the menu.
    if (reason == QSystemTrayIcon::Trigger)
        menu_.popup(QCursor::pos());
}
