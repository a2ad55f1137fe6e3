#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>

// A session bus of one test's own, so names it registers meet no other test. It activates
// no services: clients that ask for one (the accessibility bus) get an error at once.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    bool isRunning() const { return connection_.isConnected(); }
    QString address() const { return address_; }
    QDBusConnection connection() const { return connection_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QDBusConnection connection_{QString()};
};
