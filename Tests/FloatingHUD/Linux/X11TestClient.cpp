/*
 * Drives a real X server for tests over its own Xlib connection. Queries climb the window tree
 * towards the root, while input and selection calls end in XSync, so the server has processed them
 * before the test goes on. Queries and actions use display_ unchecked, so isConnected() has to be
 * asked first.
 */
#include "X11TestClient.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <utility>

X11TestClient::X11TestClient() : display_(XOpenDisplay(nullptr)) {}

X11TestClient::~X11TestClient()
{
    if (!display_)
        return;
    // The owner window is destroyed through this connection, so this has to come before the
    // connection closes.
    releaseCompositingSelection();
    XCloseDisplay(display_);
}

WId X11TestClient::topLevelOf(WId window) const
{
    const Window root = DefaultRootWindow(display_);
    Window current = window;
    while (current && current != root) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, current, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        // A window manager may have put the window into a frame of its own; the result is then
        // that frame.
        if (parent == root)
            return current;
        current = parent;
    }
    return 0;
}

WId X11TestClient::focusedTopLevel() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // PointerRoot and None are special focus values, not windows whose parents could be queried.
    return focus == PointerRoot || focus == None ? 0 : topLevelOf(focus);
}

bool X11TestClient::isOverrideRedirect(WId window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.override_redirect;
}

void X11TestClient::movePointer(QPoint global)
{
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    XSync(display_, False);
}

void X11TestClient::pressButton()
{
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XSync(display_, False);
}

void X11TestClient::releaseButton()
{
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XSync(display_, False);
}

void X11TestClient::claimCompositingSelection()
{
    if (!selectionOwner_)
        selectionOwner_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False), selectionOwner_, CurrentTime);
    XSync(display_, False);
}

void X11TestClient::releaseCompositingSelection()
{
    if (!selectionOwner_)
        return;
    // Destroying the owner window gives up the selection. The zero left behind turns a second
    // call, such as the destructor's, into a no-op.
    XDestroyWindow(display_, std::exchange(selectionOwner_, 0));
    XSync(display_, False);
}
