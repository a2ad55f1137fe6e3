/*
 * Connects to the session bus under a connection name of its own, offers its slots there as a file
 * manager and collects the URIs passed to ShowItems; registered_ is true only if both object and
 * service name were accepted.
 */
#include "FakeFileManager.h"

namespace {

const QString connectionName = QStringLiteral("fake-file-manager");
const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

FakeFileManager::FakeFileManager() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    registered_ =
        bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
        && bus_.registerService(serviceName);
}

FakeFileManager::~FakeFileManager()
{
    bus_.unregisterService(serviceName);
    QDBusConnection::disconnectFromBus(connectionName);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&)
{
    shown_ += uris;
}
