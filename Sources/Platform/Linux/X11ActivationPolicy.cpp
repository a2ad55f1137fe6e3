#include "Platform/Linux/X11ActivationPolicy.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

bool isTopLevel(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return !window.parent() && (type == Qt::Window || type == Qt::Dialog);
}

// Before a window is mapped its state is a property the program writes itself; the
// toolkit adds its own states to it when it maps the window.
void writeUnmappedState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skipTaskbar,
                        bool skip)
{
    std::vector<xcb_atom_t> atoms;
    const auto cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(data, data + reply->value_len);
        }
        free(reply);
    }
    std::erase(atoms, skipTaskbar);
    if (skip)
        atoms.push_back(skipTaskbar);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

// A mapped window's state belongs to the window manager: the program asks it for a change.
void requestMappedState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skipTaskbar,
                        bool skip)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    message.data.data32[1] = skipTaskbar;
    message.data.data32[3] = 1; // a normal application asks
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace

X11ActivationPolicy::X11ActivationPolicy()
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

X11ActivationPolicy::~X11ActivationPolicy() = default;

void X11ActivationPolicy::setPolicy(Policy policy)
{
    policy_ = policy;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle())
            apply(*window, window->isVisible());
    }
}

bool X11ActivationPolicy::eventFilter(QObject* watched, QEvent* event)
{
    // A window's show event arrives before the window is mapped.
    if (event->type() == QEvent::Show && watched->isWindowType())
        apply(*static_cast<QWindow*>(watched), false);
    return false;
}

void X11ActivationPolicy::apply(QWindow& window, bool mapped) const
{
    xcb_connection_t* x11 = connection();
    if (!x11 || !isTopLevel(window))
        return;
    const xcb_atom_t state = atom(x11, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(x11, "_NET_WM_STATE_SKIP_TASKBAR");
    const bool skip = policy_ == Policy::accessory;
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (mapped)
        requestMappedState(x11, id, state, skipTaskbar, skip);
    else
        writeUnmappedState(x11, id, state, skipTaskbar, skip);
    xcb_flush(x11);
}
