/*
 * Changes a window's EWMH state on one of two paths: writeUnmapped edits the _NET_WM_STATE
 * property itself, while requestMapped sends a client message through sendToWindowManager. Both
 * first look up the property's atom, a round trip to the server. The final write or message is
 * only queued, so the caller has to flush the connection.
 */
#include "Platform/Linux/X11WindowState.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace X11WindowState {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 is only_if_exists: the server creates an atom that no client has named yet.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The caller owns an xcb reply and releases it with free, which accepts the null of a failed
    // request.
    free(reply);
    return result;
}

void writeUnmapped(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, bool on)
{
    const xcb_atom_t property = atom(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    // The length counts 32-bit units, so up to 1024 atoms are read.
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(data, data + reply->value_len);
        }
        free(reply);
    }
    // Erasing first serves both cases: it takes the state away, and it keeps an added one from
    // being listed twice.
    std::erase(atoms, state);
    if (on)
        atoms.push_back(state);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

void requestMapped(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, bool on)
{
    // _NET_WM_STATE_ADD or _REMOVE, the state, no second state, and a normal application asks.
    sendToWindowManager(connection, window, atom(connection, "_NET_WM_STATE"), {on ? 1u : 0u, state, 0, 1, 0});
}

void sendToWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // Window managers select these two masks on the root window, so the message reaches them
    // there.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace X11WindowState
