/*
 * Asks the session bus for the accessibility property and writes true unless the answer already
 * was a boolean true. The read and the write block one after the other, each under its own time
 * limit. A failure at either step is logged and ends the attempt; nothing is tried again.
 */
#include "Platform/Linux/DesktopAccessibilitySwitch.h"

#include "Base/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const Logger& log()
{
    static const Logger logger(QStringLiteral("Accessibility"));
    return logger;
}

// The launcher answers a read at once; a write waits until the setting is stored.
constexpr int readLimitMilliseconds = 500;
constexpr int writeLimitMilliseconds = 1000;

// Get and Set both begin with the interface and property names, so the message carries these two;
// for Set the caller appends the new value as the third argument.
QDBusMessage statusPropertyCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method)
           << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
}

// A timeout or an absent service also comes back as a message, of the error type, so anything but
// a proper reply counts as failed.
bool failed(const QDBusMessage& reply, const QString& doing)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return false;
    log().error("The desktop's accessibility support could not be %1: %2",
                {LogArgument::visible(doing), LogArgument::visible(reply.errorName())});
    return true;
}

} // namespace

void DesktopAccessibilitySwitch::turnOn()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log().error("The desktop's accessibility support could not be checked: there is no session bus");
        return;
    }
    const QDBusMessage state = bus.call(statusPropertyCall(QStringLiteral("Get")), QDBus::Block, readLimitMilliseconds);
    if (failed(state, QStringLiteral("checked")))
        return;
    // A reply without arguments gives an invalid QVariant here, which the type check below treats
    // as not switched on.
    const QVariant enabled = qvariant_cast<QDBusVariant>(state.arguments().value(0)).variant();
    if (enabled.typeId() == QMetaType::Bool && enabled.toBool())
        return;
    // Set expects a D-Bus variant, so the boolean is wrapped; a bare one would give the call
    // another signature.
    const QDBusMessage switched =
        bus.call(statusPropertyCall(QStringLiteral("Set")) << QVariant::fromValue(QDBusVariant(true)), QDBus::Block,
                 writeLimitMilliseconds);
    if (!failed(switched, QStringLiteral("switched on")))
        log().info("Switched on the desktop's accessibility support, so that password fields and selected text "
                   "can be recognised");
}
