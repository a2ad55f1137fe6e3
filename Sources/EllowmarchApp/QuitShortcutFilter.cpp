/*
 * Watches the key presses sent through it and calls the given function for the quit shortcut;
 * other events go on to the base class.
 */
#include "EllowmarchApp/QuitShortcutFilter.h"

#include <QKeyEvent>

QuitShortcutFilter::QuitShortcutFilter(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit))
{
}

bool QuitShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (key->key() != Qt::Key_Q || !(modifiers & Qt::ControlModifier) || (modifiers & Qt::ShiftModifier))
        return QObject::eventFilter(watched, event);
    // Returning true ends the event here, so the focused widget does not see the key.
    quit_();
    return true;
}
