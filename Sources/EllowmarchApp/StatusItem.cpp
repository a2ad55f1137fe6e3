#include "EllowmarchApp/StatusItem.h"

#include "Base/BuildInfo.h"
#include "SystemIntegration/EllowmarchL10n.h"

StatusItem::StatusItem(QObject* parent) : QObject(parent)
{
    connect(menu_.addAction(EllowmarchL10n::Menu::quit()), &QAction::triggered, this, &StatusItem::quitRequested);
    trayIcon_.setIcon(QIcon(QStringLiteral(":/Icons/ellowmarch.svg")));
    trayIcon_.setToolTip(QString::fromUtf8(BuildInfo::displayName));
    trayIcon_.setContextMenu(&menu_);
}

void StatusItem::show()
{
    trayIcon_.show();
}
