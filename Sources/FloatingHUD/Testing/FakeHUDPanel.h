#pragma once

#include "Base/Scheduler.h"
#include "FloatingHUD/HUDPanel.h"

#include <optional>

class HUDViewModel;

// An in-memory status panel for tests: its frame, visibility and opacity are plain
// values, its content has the size the real panel's row would have, and fades end after
// their time on the main scheduler (virtual time in tests). A test drags it with dragTo().
class FakeHUDPanel : public HUDPanel {
public:
    explicit FakeHUDPanel(const HUDViewModel& viewModel);
    ~FakeHUDPanel() override;

    HUDScreen activeScreen() const override { return screen; }
    QSizeF fittingSize() const override;
    QRect frame() const override { return frame_; }
    void setFrame(const QRect& frame) override;
    void orderFront() override;
    void orderOut() override { onScreen_ = false; }
    bool isOnScreen() const override { return onScreen_; }
    double alpha() const override { return alpha_; }
    void animateAlpha(double alpha, double seconds, Timing timing, std::function<void()> completion) override;

    // The user drags the panel to a new top-left corner.
    void dragTo(QPoint topLeft);
    bool isFading() const { return fade_.has_value(); }

    // The screen under the mouse pointer: 1280 × 800 with a 32-point bar at the top.
    HUDScreen screen{QRect(0, 0, 1280, 800), QRect(0, 32, 1280, 768)};
    int framesSet = 0;
    int ordersFront = 0;
    int fadesStarted = 0;

private:
    void finishFade();

    const HUDViewModel& viewModel_;
    QRect frame_{0, 0, 240, 52};
    bool onScreen_ = false;
    double alpha_ = 0;
    std::optional<Scheduler::TimerId> fade_;
    std::function<void()> completion_;
};
