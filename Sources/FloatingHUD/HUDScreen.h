#pragma once

#include <QRect>

// A screen as the panel's placement sees it, in Qt's global coordinates (top-left origin,
// y downwards): its whole area and the part that panels and docks leave free.
struct HUDScreen {
    QRect frame;
    QRect visibleFrame;
};
