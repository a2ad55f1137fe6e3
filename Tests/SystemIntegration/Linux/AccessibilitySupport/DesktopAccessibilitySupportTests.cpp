/*
 * Checks on a live session bus that constructing a RealDesktop turns on the desktop-wide
 * accessibility switch, and that password focus in a separately started Qt program is then
 * recognised. The test forces the switch off first, so a switch that was already on cannot pass
 * for success. It then waits for the desktop's log message before it reads the switch back over
 * D-Bus and starts the target window.
 */
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/Linux/RealDesktop.h"
#include "Support/Linux/TargetWindow.h"
#include "SystemIntegration/PasswordGuard.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <optional>

namespace {

QDBusMessage switchCall(const QString& method)
{
    return QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", method)
           << "org.a11y.Status"
           << "IsEnabled";
}

// The desktop's accessibility switch as any program on the session bus sees it.
std::optional<bool> desktopSwitch()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(switchCall("Get"));
    // An error reply becomes nullopt, which keeps an unreachable switch apart from one that is
    // off.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    // Get wraps its result in a D-Bus variant, hence the two steps of unwrapping.
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
}

bool setDesktopSwitch(bool on)
{
    return QDBusConnection::sessionBus().call(switchCall("Set") << QVariant::fromValue(QDBusVariant(on))).type()
           == QDBusMessage::ReplyMessage;
}

// The session bus of the tests is shared: the switch is left as it was found.
class SwitchRestorer {
public:
    explicit SwitchRestorer(bool found) : found_(found) {}
    ~SwitchRestorer() { setDesktopSwitch(found_); }

private:
    bool found_;
};

TEST(DesktopAccessibilitySupport, IsSwitchedOnAtLaunchSoThatPasswordFieldsOfQtProgramsAreRecognised)
{
    const std::optional<bool> found = desktopSwitch();
    ASSERT_TRUE(found) << "the test needs the session bus with the accessibility bus of scripts/test";
    // Declared before the log and the desktop, so it is destroyed after them and sets the switch
    // last.
    const SwitchRestorer restorer(*found);
    ASSERT_TRUE(setDesktopSwitch(false));
    InMemoryLogStore log;

    const RealDesktop desktop;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !log.messages("Accessibility").filter("Switched on the desktop's accessibility support").isEmpty();
    })) << log.messages("Accessibility").join('\n').toStdString();
    EXPECT_EQ(desktopSwitch(), true);

    // A Qt program that follows the switch and was started after it flipped.
    TargetWindow target(TargetWindow::Accessibility::asTheDesktopSwitch);
    target.command("password");
    EXPECT_TRUE(QTest::qWaitFor([] { return PasswordGuard::isSecureFieldFocused(); }));
    target.command("plain not a secret");
    EXPECT_TRUE(QTest::qWaitFor([] { return !PasswordGuard::isSecureFieldFocused(); }));
}

} // namespace
