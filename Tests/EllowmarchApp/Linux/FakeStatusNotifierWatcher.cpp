/*
 * Records each registered tray item's service and announces the D-Bus client that sent it.
 */
#include "FakeStatusNotifierWatcher.h"

#include <QDBusMessage>

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service)
{
    items_ << service;
    emit itemRegistered(message().service());
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) {}
