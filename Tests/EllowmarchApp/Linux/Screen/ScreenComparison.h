#pragma once

#include <QImage>
#include <QRegion>
#include <QString>

class QWidget;

// What the screen shows of a top-level window against the window's own rendering
// (QWidget::grab), taken at one moment. Only the window's visible part is compared: what other
// windows above it cover, and what lies outside its mask or the screen, is left out. Where the
// window is translucent its rendering is expected over `beneath`, the screen as it was before the
// window appeared; without that picture only its opaque pixels are compared. Main thread, on the
// xcb platform.
class ScreenComparison {
public:
    explicit ScreenComparison(QWidget& window, const QImage& beneath = {});

    // Enough of the window is visible and nearly all of it shows what the window drew: a window
    // that stays black, shows what lies beneath it or is covered fails, antialiasing and a
    // blinking cursor do not.
    bool matches() const;
    // The share of the window's pixels that were compared, and of those the share that the
    // screen shows within a small distance of the window's rendering.
    double visibleShare() const { return visibleShare_; }
    double matchingShare() const { return matchingShare_; }
    // Writes the screen's picture, the window's rendering and their differences (red where they
    // differ, grey where nothing was compared) into the folder; the file names begin with `name`.
    void save(const QString& folder, const QString& name) const;

private:
    QImage screen_;
    QImage expected_;
    QImage differences_;
    double visibleShare_ = 0;
    double matchingShare_ = 0;
};
