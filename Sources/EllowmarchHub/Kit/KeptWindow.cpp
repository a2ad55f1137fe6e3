/*
 * Centres a window in the screen area free of panels, and brings a hidden, covered or minimised
 * one to the front.
 */
#include "EllowmarchHub/Kit/KeptWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace KeptWindow {

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Only the window's present size counts, so set it first.
    QRect frame(QPoint(), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void bringToFront(QWidget& window)
{
    // show() alone would leave a minimised window minimised.
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

} // namespace KeptWindow
