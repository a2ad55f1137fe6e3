/*
 * Grabs a window's own rendering and the same rectangle of the screen, and counts how many pixels
 * agree. The constructor does all the measuring: it masks out pixels that cannot be judged, using
 * the X server's window stack, and leaves three pictures and two shares. matches() and save() only
 * read those results, so judging a later state of the screen takes a new object.
 */
#include "ScreenComparison.h"

#include "Support/Linux/ScreenCapture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Antialiasing and subpixel differences stay within this distance per channel; a window that
// did not reach the screen is off by far more.
constexpr int tolerance = 16;
// The first share is of the whole window, the second of the compared pixels only: a 100 by 100
// window needs 2500 compared pixels, and with exactly those, 2425 that match.
constexpr double leastVisibleShare = 0.25;
constexpr double leastMatchingShare = 0.97;
// Pixels of the rendering at least this opaque are compared when nothing beneath is known.
constexpr int opaque = 250;

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// A failed query gives XCB_WINDOW_NONE, which also ends the climb in coveredByOthers(). The reply
// belongs to the caller and is freed here.
xcb_window_t parentOf(xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return parent;
}

// What the windows stacked above the window's own top-level (its frame, under a window
// manager) cover: the root's viewable children after it, in the server's stacking order.
QRegion coveredByOthers(const QWidget& window)
{
    xcb_connection_t* x11 = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
    xcb_window_t topLevel = xcb_window_t(window.winId());
    // Under a window manager the window sits inside a frame, and only the frame is among the
    // root's children searched below.
    for (xcb_window_t parent = parentOf(topLevel); parent != root && parent != XCB_WINDOW_NONE;
         parent = parentOf(topLevel))
        topLevel = parent;
    QRegion covered;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x11, xcb_query_tree(x11, root), nullptr);
    if (!tree)
        return covered;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // The server lists children from bottom to top, so those after this index lie above. If the
    // window is not found, the index equals count and nothing counts as covering.
    const int own = int(std::find(children, children + count, topLevel) - children);
    for (int i = own + 1; i < count; ++i) {
        auto* attributes = xcb_get_window_attributes_reply(x11, xcb_get_window_attributes(x11, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(x11, xcb_get_geometry(x11, children[i]), nullptr);
        // Input-only windows draw nothing, so they hide nothing. The size excludes the border:
        // width 100 with border 2 covers 104 pixels.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            covered += QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                             geometry->height + 2 * geometry->border_width);
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return covered;
}

// One byte per pixel of the window: 1 where it is compared.
QImage comparedPixels(const QWidget& window, const QRect& area)
{
    QRegion compared = QRegion(area).intersected(QGuiApplication::primaryScreen()->geometry());
    compared -= coveredByOthers(window);
    // Until here the region is in screen coordinates; the widget's mask is in the window's own, so
    // it can only be applied after the shift. An empty mask means no mask and must not clear the
    // region.
    compared.translate(-area.topLeft());
    if (!window.mask().isEmpty())
        compared &= window.mask();
    QImage pixels(area.size(), QImage::Format_Grayscale8);
    pixels.fill(0);
    QPainter painter(&pixels);
    for (const QRect& rect : compared)
        painter.fillRect(rect, QColor(1, 1, 1));
    return pixels;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A premultiplied pixel over an opaque one.
QRgb over(QRgb top, QRgb bottom)
{
    // The top's channels already carry their alpha, so only the bottom is scaled: black at alpha
    // 128 over white gives 255 * 127 / 255 = 127.
    const int rest = 255 - qAlpha(top);
    return qRgb(qRed(top) + qRed(bottom) * rest / 255, qGreen(top) + qGreen(bottom) * rest / 255,
                qBlue(top) + qBlue(bottom) * rest / 255);
}

} // namespace

ScreenComparison::ScreenComparison(QWidget& window, const QImage& beneath)
{
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage compared = comparedPixels(window, area);
    // The screen's part of the window where it lies; grey where it is off the screen.
    screen_ = QImage(area.size(), QImage::Format_RGB32);
    screen_.fill(Qt::gray);
    {
        const QImage shown = ScreenCapture::area(area);
        QPainter painter(&screen_);
        // The offset is where the on-screen part begins inside the window: 30 for a window at x =
        // -30 on a screen that starts at 0.
        painter.drawImage(QGuiApplication::primaryScreen()->geometry().intersected(area).topLeft() - area.topLeft(),
                          shown);
    }
    expected_ = QImage(area.size(), QImage::Format_RGB32);
    differences_ = QImage(area.size(), QImage::Format_RGB32);
    qint64 comparedCount = 0;
    qint64 matchingCount = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb drawn = x < own.width() && y < own.height() ? own.pixel(x, y) : qRgba(0, 0, 0, 0);
            const QPoint global = area.topLeft() + QPoint(x, y);
            const bool knownBeneath = beneath.rect().contains(global);
            // The picture beneath is indexed by screen position, so it must start at the screen's
            // origin. Without it grey stands in, which adds only 128 * 5 / 255 = 2 at alpha 250,
            // well within the tolerance.
            const QRgb expected = over(drawn, knownBeneath ? beneath.pixel(global) : qRgb(128, 128, 128));
            expected_.setPixel(x, y, expected);
            if (!compared.constScanLine(y)[x] || (!knownBeneath && qAlpha(drawn) < opaque)) {
                differences_.setPixel(x, y, qRgb(128, 128, 128));
                continue;
            }
            ++comparedCount;
            const bool same = near(screen_.pixel(x, y), expected);
            matchingCount += same;
            differences_.setPixel(x, y, same ? expected : qRgb(255, 0, 0));
        }
    }
    // With nothing compared both shares are 0, so a fully covered window fails matches() instead
    // of passing for want of differences.
    visibleShare_ = area.isEmpty() ? 0 : double(comparedCount) / (double(area.width()) * area.height());
    matchingShare_ = comparedCount ? double(matchingCount) / double(comparedCount) : 0;
}

bool ScreenComparison::matches() const
{
    return visibleShare_ >= leastVisibleShare && matchingShare_ >= leastMatchingShare;
}

void ScreenComparison::save(const QString& folder, const QString& name) const
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    screen_.save(dir.filePath(name + QStringLiteral(" screen.png")));
    expected_.save(dir.filePath(name + QStringLiteral(" own.png")));
    differences_.save(dir.filePath(name + QStringLiteral(" differences.png")));
}
