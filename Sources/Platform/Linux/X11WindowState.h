#pragma once

#include <array>
#include <cstdint>
#include <xcb/xcb.h>

// The window-manager hints (EWMH) of the program's own top-level windows, on Qt's X11
// connection. Before a window is mapped its hints are properties the program writes itself,
// and Qt adds its own states to _NET_WM_STATE when it maps the window; once the window is
// mapped they belong to the window manager, which the program asks for a change. A window
// manager removes them when a window is hidden (withdrawn), so they are written again before
// each show.
namespace X11WindowState {

// None when the program does not run on X11.
xcb_connection_t* connection();
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

// Adds the state (an atom such as _NET_WM_STATE_STICKY) to an unmapped window's
// _NET_WM_STATE, or takes it away.
void writeUnmapped(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, bool on);
// Asks the window manager to add the state to a mapped window, or to take it away.
void requestMapped(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, bool on);
// A client message about the window to the window manager (on the root window).
void sendToWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data);

} // namespace X11WindowState
