#include "Support/Linux/ScreenCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenCapture {

QImage area(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect shown = area.intersected(screen->geometry());
    if (shown.isEmpty())
        return {};
    // On X11 a grab of window 0 reads the root window's pixels with one XGetImage, which the
    // server answers after every request of this process that came before it.
    return screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage window(const QWidget& window)
{
    return area(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
}

} // namespace ScreenCapture
