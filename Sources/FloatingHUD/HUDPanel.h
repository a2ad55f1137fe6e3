#pragma once

#include "FloatingHUD/HUDScreen.h"

#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <functional>

// The window that shows the status panel: a frameless panel above other windows that
// never takes the keyboard focus. The controller reaches the screen only through it, so
// it runs against an in-memory panel in tests. Main thread only.
class HUDPanel {
public:
    enum class Timing { easeIn, easeOut };

    virtual ~HUDPanel() = default;

    // The screen under the mouse pointer, else the primary screen, else the first one;
    // empty rectangles when there is no screen at all.
    virtual HUDScreen activeScreen() const = 0;
    // The ideal size of the content for what it shows now, in points.
    virtual QSizeF fittingSize() const = 0;

    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect& frame) = 0;

    // Puts the panel on screen above other windows, without activating it or the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isOnScreen() const = 0;

    // Opacity from 0 to 1.
    virtual double alpha() const = 0;
    // Animates the opacity to `alpha`. The completion runs on a later pass of the event
    // loop when the animation ends, or when another animation takes its place; without a
    // compositor the opacity is set at once.
    virtual void animateAlpha(double alpha, double seconds, Timing timing, std::function<void()> completion) = 0;

    // The user dragged the panel to a new top-left corner (not called for setFrame).
    std::function<void(QPoint topLeft)> onUserMove;
};
