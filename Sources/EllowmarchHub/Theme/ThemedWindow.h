#pragma once

class QWidget;

// Keeps a window (or a dialog) on the theme: its palette, which its standard widgets draw
// with, is the theme's palette of the current appearance, and is set again whenever the
// desktop's appearance changes. Every widget inside the window gets a palette change and
// repaints, reading its theme colours anew.
namespace ThemedWindow {

void follow(QWidget& window);

} // namespace ThemedWindow
