/*
 * Keeps one flag for the whole program, set by an event filter on the application that sees
 * presses before the controls do. Controls ask for it while painting, and a change of the flag
 * repaints the focused one.
 */
#include "EllowmarchHub/Kit/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

namespace KeyboardFocus {
namespace {

bool lastPressWasKey = false;

class PressWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: switchTo(true); break;
        case QEvent::MouseButtonPress:
        // The second press of a double-click arrives as this type, not as MouseButtonPress.
        case QEvent::MouseButtonDblClick: switchTo(false); break;
        default: break;
        }
        // False lets the event go on to its target.
        return false;
    }

private:
    // The focused control draws its ring again, with or without it.
    static void switchTo(bool key)
    {
        // Typing a word repaints at most once, at its first key.
        if (std::exchange(lastPressWasKey, key) == key)
            return;
        if (QWidget* focused = QApplication::focusWidget())
            focused->update();
    }
};

} // namespace

void watch()
{
    // The static's initialiser runs once, so any number of controls share one filter. The
    // application must exist by then, as it owns the filter.
    [[maybe_unused]] static const bool watching = [] {
        qApp->installEventFilter(new PressWatch(qApp));
        return true;
    }();
}

bool showsRing(const QWidget& control)
{
    return lastPressWasKey && control.hasFocus();
}

} // namespace KeyboardFocus
