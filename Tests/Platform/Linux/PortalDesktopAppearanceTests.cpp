/*
 * Checks that the colour scheme is read from the desktop portal's settings over D-Bus, follows its
 * change signals, and gives way to the palette or an environment variable. FakePortal plays the
 * portal on the real session bus: it answers Read calls, counts them and sends SettingChanged.
 * Replies and signals arrive only while the event loop runs, so the tests pump it until the
 * expected scheme appears or a deadline passes.
 */
#include "Platform/Linux/PortalDesktopAppearance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings part of a desktop portal, on a connection of its own and under a name of this
// process, so tests running side by side on the session bus never meet. Read answers as the
// portal does: the value wrapped in a second variant.
class FakePortal : public QDBusVirtualObject {
public:
    // The object is registered before the service name, so whoever sees the name on the bus also
    // finds the object. The connection name is fixed, so only one FakePortal may exist in the
    // process at a time.
    explicit FakePortal(uint scheme)
        : scheme_(scheme),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        EXPECT_TRUE(bus_.registerVirtualObject(path, this));
        EXPECT_TRUE(bus_.registerService(service()));
    }
    ~FakePortal() override
    {
        // Name and object are given up while the connection still exists. Disconnecting lets the
        // next FakePortal open a new connection under the same name.
        bus_.unregisterService(service());
        bus_.unregisterObject(path);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    static QString service()
    {
        // The letter before the process id is needed because no part of a D-Bus service name may
        // begin with a digit.
        return QStringLiteral("org.ellowmarch.FakePortal.p%1").arg(QCoreApplication::applicationPid());
    }

    // Only sends the signal: scheme_ stays as constructed, so a later Read would still answer the
    // old value. The value is wrapped in one variant here, not two as in the reply to Read.
    void change(const QString& settingsNamespace, const QString& key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << settingsNamespace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message to Qt, which answers the caller with an error.
        if (message.interface() != interface || message.member() != QLatin1String("Read"))
            return false;
        // Counted before the arguments are looked at, so a Read for an unknown setting counts too.
        ++reads;
        const QVariantList arguments = message.arguments();
        const bool known = arguments.size() == 2
                           && arguments[0].toString() == QLatin1String("org.freedesktop.appearance")
                           && arguments[1].toString() == QLatin1String("color-scheme");
        connection.send(
            known ? message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)))))
                  : message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found")));
        return true;
    }

    std::atomic<int> reads = 0;

private:
    uint scheme_;
    QDBusConnection bus_;
};

// Runs the event loop until the condition holds, or returns false after five seconds. The
// condition is first tested after one round of events, and the short sleep keeps an idle loop from
// using a full core.
bool pumpUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition())
            return true;
        QThread::msleep(2);
    }
    return false;
}

using Scheme = DesktopAppearance::ColorScheme;

class PortalDesktopAppearanceTest : public testing::Test {
protected:
    // The variable belongs to the whole process, so one inherited from the shell or set by an
    // earlier test would override the portal.
    void SetUp() override { qunsetenv("ELLOWMARCH_APPEARANCE"); }
    void TearDown() override { qunsetenv("ELLOWMARCH_APPEARANCE"); }
};

TEST_F(PortalDesktopAppearanceTest, TheSchemeComesFromThePortalAndFollowsItsChanges)
{
    FakePortal portal(1);
    PortalDesktopAppearance appearance(FakePortal::service());
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    ASSERT_TRUE(pumpUntil([&] { return appearance.colorScheme() == Scheme::dark; }));
    // Exactly one change, seen by a spy attached after construction, shows that the portal's
    // answer arrived later through the event loop.
    EXPECT_EQ(changes.count(), 1);

    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(pumpUntil([&] { return appearance.colorScheme() == Scheme::light; }));
    EXPECT_EQ(changes.count(), 2);

    // Its value 1 would mean dark if the key were ignored. Signals from one sender arrive in
    // order, so once the scheme is noPreference this one has been handled, and a count of 3 shows
    // it changed nothing.
    portal.change("org.freedesktop.appearance", "accent-color", 1);
    portal.change("org.freedesktop.appearance", "color-scheme", 0);
    ASSERT_TRUE(pumpUntil([&] { return appearance.colorScheme() == Scheme::noPreference; }));
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(PortalDesktopAppearanceTest, WithoutAPortalThePlatformsPaletteDecides)
{
    PortalDesktopAppearance appearance(QStringLiteral("org.ellowmarch.NoSuchPortal"));
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    QCoreApplication::processEvents();
    // The X server of the tests runs no desktop, so the palette is Qt's own light one.
    EXPECT_EQ(appearance.colorScheme(), Scheme::light);
    // wait() runs the event loop for 300 ms and is false if no signal came, so a late change would
    // be caught.
    EXPECT_FALSE(changes.wait(300));
}

TEST_F(PortalDesktopAppearanceTest, TheEnvironmentFixesTheSchemeAndThePortalIsNotAsked)
{
    // Portal and signal both say light while the variable says dark, so listening to either would
    // show. The variable is set before the object is constructed.
    FakePortal portal(2);
    qputenv("ELLOWMARCH_APPEARANCE", "Dark");
    PortalDesktopAppearance appearance(FakePortal::service());
    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    EXPECT_FALSE(changes.wait(300));
    EXPECT_EQ(appearance.colorScheme(), Scheme::dark);
    EXPECT_EQ(portal.reads, 0);
}

} // namespace
