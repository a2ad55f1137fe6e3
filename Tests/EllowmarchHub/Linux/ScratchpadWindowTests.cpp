#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "Platform/Linux/SingleInstanceUrlEvents.h"
#include "Platform/Linux/X11VirtualDesktops.h"
#include "Support/Linux/WindowManager.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::optional<std::uint32_t> cardinal(xcb_window_t window, const char* name)
{
    auto* reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && reply->value_len == 1)
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

bool isViewable(const QWindow& window)
{
    auto* reply = xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), static_cast<xcb_window_t>(window.winId())), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// A request to the window manager, as a pager sends it: for a desktop switch the second value
// is the time (none), for a window's desktop the kind of sender (a pager).
void ask(xcb_window_t window, const char* type, std::uint32_t value, std::uint32_t second)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    message.data.data32[0] = value;
    message.data.data32[1] = second;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
}

// Shows another virtual desktop. The window manager handles its requests in turn and moves the
// witness only once it has shown and hidden the windows for the switch: every change it made
// is on the server when the witness's new desktop is.
void switchToDesktop(std::uint32_t desktop, const QWindow& witness)
{
    ask(root(), "_NET_CURRENT_DESKTOP", desktop, 0);
    const std::uint32_t elsewhere = desktop + 1;
    ask(static_cast<xcb_window_t>(witness.winId()), "_NET_WM_DESKTOP", elsewhere, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardinal(witness.winId(), "_NET_WM_DESKTOP") == elsewhere; }, 5000));
    ASSERT_EQ(cardinal(root(), "_NET_CURRENT_DESKTOP"), desktop);
}

// The scratchpad's floating window on an X server of the test's own, with the program's own
// handling of its URLs and, where asked, a window manager with virtual desktops (openbox).
class ScratchpadWindowTest : public HubTestEnvironment {
protected:
    WindowManager windowManager;
};

// Without the program's scheme in the desktop's database, a launcher that goes out through the
// desktop would reach nothing: the button's URL stays in the process.
TEST_F(ScratchpadWindowTest, DictateHandsTheToggleUrlToTheProgramsOwnHandler)
{
    SingleInstanceUrlEvents urlEvents({}, {});
    ASSERT_EQ(urlEvents.claim(), SingleInstanceUrlEvents::Claim::primary);
    UrlEvents::setShared(&urlEvents);
    QStringList received;
    urlEvents.setUrlHandler([&](const QString& url) { received << url; });

    ScratchpadController scratchpad;
    scratchpad.showScratchpad();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scratchpad.window()));
    SymbolButton* dictate = nullptr;
    for (SymbolButton* button : scratchpad.window()->findChildren<SymbolButton*>()) {
        if (button->text() == "Dictate")
            dictate = button;
    }
    ASSERT_NE(dictate, nullptr);
    QTest::mouseClick(dictate, Qt::LeftButton);
    EXPECT_TRUE(received.isEmpty()) << "the handler runs on a later pass";
    QTRY_COMPARE(received, QStringList{"ellowmarch://toggle"});
    UrlEvents::setShared(nullptr);
}

// The window manager keeps the window on every desktop the user switches to, also after the
// window was hidden and shown again (it forgets a hidden window's desktops).
TEST_F(ScratchpadWindowTest, TheFloatingWindowIsOnEveryVirtualDesktop)
{
    ASSERT_TRUE(windowManager.start()) << "openbox did not start";
    ASSERT_TRUE(QTest::qWaitFor([] { return cardinal(root(), "_NET_NUMBER_OF_DESKTOPS") >= 4u; }, 5000));
    X11VirtualDesktops desktops;
    VirtualDesktops::setShared(&desktops);
    QWidget witness;
    witness.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&witness));

    ScratchpadController scratchpad;
    scratchpad.showScratchpad();
    QWindow& window = *scratchpad.window()->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const std::uint32_t desktop : {1u, 2u}) {
        SCOPED_TRACE(desktop);
        // The window manager writes the desktop it gave the window when it takes the window on.
        EXPECT_EQ(cardinal(window.winId(), "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
        switchToDesktop(desktop, *witness.windowHandle());
        EXPECT_TRUE(isViewable(window));

        // Shown again once the window manager has let go of the hidden window and forgotten its
        // desktops, as after any hide the user waits for.
        scratchpad.toggleScratchpad();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cardinal(window.winId(), "_NET_WM_DESKTOP"); }, 5000));
        EXPECT_FALSE(isViewable(window));
        scratchpad.toggleScratchpad();
        EXPECT_TRUE(QTest::qWaitFor([&] { return isViewable(window); }, 5000));
    }
    VirtualDesktops::setShared(&virtualDesktops);
}

} // namespace
