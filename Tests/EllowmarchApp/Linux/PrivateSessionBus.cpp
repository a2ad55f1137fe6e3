/*
 * Runs a dbus-daemon from a configuration written into a temporary folder and connects to the
 * address the daemon prints. The constructor returns early when a step fails and leaves the
 * connection unconnected, so isRunning() has to be checked before use. The destructor drops the
 * connection before it ends the daemon.
 */
#include "PrivateSessionBus.h"

#include <QFile>

namespace {
const QString connectionName = QStringLiteral("private-session-bus");

QString configuration(const QString& socketPath)
{
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
        .arg(socketPath.toHtmlEscaped());
}
} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(folder_.filePath("bus")).toUtf8()) < 0)
        return;
    config.close();

    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000))
        return;
    // Waits for a whole line, since output can arrive in pieces; when the daemon exits or stays
    // silent for five seconds, the loop ends as well.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {}
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    connection_ = QDBusConnection::connectToBus(address_, connectionName);
}

PrivateSessionBus::~PrivateSessionBus()
{
    QDBusConnection::disconnectFromBus(connectionName);
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000))
        daemon_.kill();
}
