/*
 * Checks that windows shown under the accessory policy ask to be left out of the task bar, and
 * that the policy in force at each showing decides. The state is read back from the X server
 * instead of from Qt, so the test needs Qt's X11 platform. Each window is waited for until exposed
 * before its property is read.
 */
#include "Platform/Linux/X11ActivationPolicy.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // With 0 for only-if-exists the server creates an unknown atom, so NONE results only from a
    // failed request. The reply is the caller's to free.
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// Whether the window's _NET_WM_STATE, as the X server holds it, names the task-bar state.
bool skipsTaskbar(const QWindow& window)
{
    auto* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    // Reads without deleting, at most 64 units of 32 bits, which is 64 atoms.
    auto* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), state, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    bool found = false;
    // A window without the property gives a reply of format 0, which must not be read as a list of
    // atoms.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        found = std::find(atoms, atoms + reply->value_len, skip) != atoms + reply->value_len;
    }
    free(reply);
    return found;
}

TEST(X11ActivationPolicy, AnAccessoryProgramsWindowsCarryTheSkipTaskbarStateWhenTheyAreShown)
{
    X11ActivationPolicy policy;
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::regular);

    QWidget regular;
    // Staying on top gives the window a state of its own besides the task-bar one.
    regular.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    regular.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&regular));
    EXPECT_FALSE(skipsTaskbar(*regular.windowHandle()));
    regular.hide();

    policy.setPolicy(ActivationPolicy::Policy::accessory);
    QWidget later;
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    EXPECT_TRUE(skipsTaskbar(*later.windowHandle()));

    // A window shown again keeps its other states and gets the current policy.
    regular.show();
    // This window was created under the regular policy, so the new one must be applied on showing,
    // not only on creation.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&regular));
    EXPECT_TRUE(skipsTaskbar(*regular.windowHandle()));
    regular.hide();
    later.hide();

    // Going back must also remove the state from a window that already carried it.
    policy.setPolicy(ActivationPolicy::Policy::regular);
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    EXPECT_FALSE(skipsTaskbar(*later.windowHandle()));
}

} // namespace
