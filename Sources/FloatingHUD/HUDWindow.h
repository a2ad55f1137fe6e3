#pragma once

#include "FloatingHUD/HUDPanel.h"

#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class HUDView;
class HUDViewModel;
class WindowCompositing;

// The program's status panel. The window manager leaves it alone (override-redirect), so
// it is on every desktop, in no taskbar or pager, and above the windows it manages; it
// never takes the keyboard focus, not even when clicked, so the application being
// dictated into keeps it. Its frame is that of the content: with a compositor the window
// reaches beyond it by the shadow's margins; without one the capsule is cut out with a
// window mask and filled solidly, and fades are skipped.
class HUDWindow : public QWidget, public HUDPanel {
    Q_OBJECT

public:
    HUDWindow(HUDViewModel& viewModel, const WindowCompositing& compositing);

    HUDView& view() { return *view_; }

    HUDScreen activeScreen() const override;
    QSizeF fittingSize() const override;
    QRect frame() const override;
    void setFrame(const QRect& frame) override;
    void orderFront() override;
    void orderOut() override;
    bool isOnScreen() const override;
    double alpha() const override;
    void animateAlpha(double alpha, double seconds, Timing timing, std::function<void()> completion) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setAlpha(double alpha);
    void updateMask();
    void finishFade();

    const WindowCompositing& compositing_;
    HUDView* view_;
    bool composited_ = false;
    double alpha_ = 0;
    QVariantAnimation fade_;
    std::function<void()> fadeCompletion_;
    // Where in the panel the user took hold of it, while a drag lasts.
    std::optional<QPoint> grab_;
    bool dragged_ = false;
};
