#pragma once

#include "EllowmarchHub/Theme/Appearance.h"

#include <QColor>

// The desktop colours the views use beside the theme: the signal colours and the surfaces
// of standard controls, each with a light and a dark variant.
enum class SystemColor {
    green,
    orange,
    red,
    yellow,
    blue,
    controlBackground, // the face of a standard control
    windowBackground,  // the background of a standard window
    sidebarBackground, // the column of a window's sidebar
    separator,         // divider lines
};

namespace SystemColors {

QColor color(SystemColor colour, Appearance appearance);
// In the current appearance.
QColor color(SystemColor colour);

} // namespace SystemColors
