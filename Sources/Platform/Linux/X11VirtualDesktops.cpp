/*
 * Puts a window on all virtual desktops and keeps it there when it is hidden and shown again.
 * showOnAll writes or requests the hints for the window's present state and installs this object
 * as its event filter; from then on each show event has them written again.
 */
#include "Platform/Linux/X11VirtualDesktops.h"

#include "Platform/Linux/X11WindowState.h"

#include <QEvent>
#include <QWindow>

namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

void apply(QWindow& window, bool mapped)
{
    xcb_connection_t* x11 = X11WindowState::connection();
    if (!x11)
        return;
    // winId() creates the native window if there is none yet, so the hints have a window to go on.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t desktop = X11WindowState::atom(x11, "_NET_WM_DESKTOP");
    const xcb_atom_t sticky = X11WindowState::atom(x11, "_NET_WM_STATE_STICKY");
    if (mapped) {
        // The desktop, and a normal application asks.
        X11WindowState::sendToWindowManager(x11, id, desktop, {allDesktops, 1, 0, 0, 0});
        X11WindowState::requestMapped(x11, id, sticky, true);
    } else {
        xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        X11WindowState::writeUnmapped(x11, id, sticky, true);
    }
    xcb_flush(x11);
}

} // namespace

void X11VirtualDesktops::showOnAll(QWindow& window)
{
    window.installEventFilter(this);
    apply(window, window.isVisible());
}

bool X11VirtualDesktops::eventFilter(QObject* watched, QEvent* event)
{
    // A window's show event arrives before the window is mapped.
    if (event->type() == QEvent::Show && watched->isWindowType())
        apply(*static_cast<QWindow*>(watched), false);
    // False lets the show event go on to the window itself.
    return false;
}
