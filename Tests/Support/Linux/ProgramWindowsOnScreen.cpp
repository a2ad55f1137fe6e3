#include "Support/Linux/ProgramWindowsOnScreen.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ProgramWindowsOnScreen {
namespace {

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* x11 = connection();
    auto* reply = xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QByteArray property(xcb_window_t window, const char* name, xcb_atom_t type)
{
    xcb_connection_t* x11 = connection();
    auto* reply = xcb_get_property_reply(x11, xcb_get_property(x11, 0, window, atom(name), type, 0, 1024), nullptr);
    QByteArray value;
    if (reply)
        value =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

qint64 owner(xcb_window_t window)
{
    const QByteArray pid = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return pid.size() == 4 ? *reinterpret_cast<const quint32*>(pid.constData()) : 0;
}

struct TopLevel {
    xcb_window_t window;
    bool bypassesWindowManager;
    QSize size;
};

// The mapped children of the root window that belong to the process.
std::vector<TopLevel> mappedWindows(qint64 processId)
{
    xcb_connection_t* x11 = connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
    std::vector<TopLevel> found;
    auto* tree = xcb_query_tree_reply(x11, xcb_query_tree(x11, screen->root), nullptr);
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes = xcb_get_window_attributes_reply(x11, xcb_get_window_attributes(x11, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(x11, xcb_get_geometry(x11, children[i]), nullptr);
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && owner(children[i]) == processId)
            found.push_back(
                {children[i], bool(attributes->override_redirect), QSize(geometry->width, geometry->height)});
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return found;
}

} // namespace

std::vector<Window> shown(qint64 processId)
{
    std::vector<Window> windows;
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    // Qt keeps a mapped 1 × 1 helper window that no window manager would show.
    for (const TopLevel& topLevel : mappedWindows(processId)) {
        if (!topLevel.bypassesWindowManager && topLevel.size.width() > 1)
            windows.push_back({QString::fromUtf8(property(topLevel.window, "_NET_WM_NAME", utf8)), topLevel.size});
    }
    return windows;
}

bool shows(qint64 processId, const QString& title, QSize size)
{
    const std::vector<Window> windows = shown(processId);
    return std::any_of(windows.begin(), windows.end(),
                       [&](const Window& window) { return window.title == title && window.size == size; });
}

bool panelShows(qint64 processId)
{
    const std::vector<TopLevel> windows = mappedWindows(processId);
    return std::any_of(windows.begin(), windows.end(),
                       [](const TopLevel& topLevel) { return topLevel.bypassesWindowManager; });
}

qint64 focusedProcess()
{
    xcb_connection_t* x11 = connection();
    auto* focus = xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr);
    const qint64 process = focus ? owner(focus->focus) : 0;
    std::free(focus);
    return process;
}

} // namespace ProgramWindowsOnScreen
