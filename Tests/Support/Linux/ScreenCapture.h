#pragma once

#include <QImage>
#include <QRect>

class QWidget;

// What the test's X server shows, read from the root window's pixels (XGetImage of the root):
// the picture a person sees, with window frames, stacking and, while a compositing manager
// runs, its composition. A widget's own rendering (QWidget::grab) says nothing about whether
// it reached the screen. Captures of single windows (`xwd -id`) show that window's contents
// whatever covers it, and `xwd -root` composes windows that have colormaps of their own, as
// every Qt window has, from separate reads and gets them wrong under a reparenting window
// manager: a correctly drawn window comes out black, or with a compositor shows the window
// beneath. Main thread, after the QApplication exists on the xcb platform.
namespace ScreenCapture {

// The screen inside `area` (global coordinates), clipped to the screen; null when nothing of it
// is on the screen. The server has carried out every request this process sent before; a
// compositor may still be composing a change of the last moments.
QImage area(const QRect& area);
// The screen where the inside of a top-level widget is (without a window manager's frame).
QImage window(const QWidget& window);

} // namespace ScreenCapture
