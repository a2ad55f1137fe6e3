/*
 * Keeps the skip-taskbar state of top-level windows in step with the policy by two routes.
 * setPolicy() reworks the windows that already exist natively, while an event filter on the
 * application catches later ones at their show event. Both end in apply(), which asks for the
 * change on a mapped window and writes it directly on an unmapped one.
 */
#include "Platform/Linux/X11ActivationPolicy.h"

#include "Platform/Linux/X11WindowState.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace {

bool isTopLevel(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return !window.parent() && (type == Qt::Window || type == Qt::Dialog);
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
        // In apply(), winId() would create a missing native window; such a window gets its state
        // when shown instead.
        if (window->handle())
            apply(*window, window->isVisible());
    }
}

bool X11ActivationPolicy::eventFilter(QObject* watched, QEvent* event)
{
    // A window's show event arrives before the window is mapped.
    if (event->type() == QEvent::Show && watched->isWindowType())
        apply(*static_cast<QWindow*>(watched), false);
    // False lets the show event travel on to the window.
    return false;
}

void X11ActivationPolicy::apply(QWindow& window, bool mapped) const
{
    xcb_connection_t* x11 = X11WindowState::connection();
    if (!x11 || !isTopLevel(window))
        return;
    const xcb_atom_t skipTaskbar = X11WindowState::atom(x11, "_NET_WM_STATE_SKIP_TASKBAR");
    const bool skip = policy_ == Policy::accessory;
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (mapped)
        X11WindowState::requestMapped(x11, id, skipTaskbar, skip);
    else
        X11WindowState::writeUnmapped(x11, id, skipTaskbar, skip);
    xcb_flush(x11);
}
