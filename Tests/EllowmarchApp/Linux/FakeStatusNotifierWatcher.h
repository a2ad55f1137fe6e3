#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// A tray host as desktop panels provide it over D-Bus: with it registered, Qt shows its
// tray icons as StatusNotifierItems whose menus can be read and clicked over the bus.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    // The bus name of the client that registered an item.
    void itemRegistered(const QString& owner);

private:
    QStringList items_;
};
