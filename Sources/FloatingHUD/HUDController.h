#pragma once

#include "FloatingHUD/HUDPanel.h"
#include "FloatingHUD/HUDViewModel.h"

#include <QObject>
#include <memory>
#include <optional>

// Owns the status panel and its view model: shows and hides it with short fades, places
// it on the screen under the mouse (where the user last dragged it, or centred near the
// bottom) and follows the view model's state. It needs no widgets of its own: the panel
// maker gives it the program's HUDWindow, or a FakeHUDPanel in tests. Main thread only.
class HUDController : public QObject {
    Q_OBJECT

public:
    // Makes the panel for the view model: the program's HUDWindow, or a test's panel.
    using PanelMaker = std::function<std::unique_ptr<HUDPanel>(HUDViewModel&)>;

    explicit HUDController(const PanelMaker& makePanel);
    ~HUDController() override;

    HUDViewModel& viewModel() { return viewModel_; }

    // Writes the state; the panel shows for every state but idle and hides for idle.
    void updateState(HUDState state);
    void show();
    // Fades out and then takes the panel off the screen; a show() during the fade wins.
    void hide();
    void updatePosition();
    // Forgets the position the user dragged the panel to and places it again.
    void resetPosition();
    void showQuickCopy(QString text);

    static constexpr double fadeInSeconds = 0.15;
    static constexpr double fadeOutSeconds = 0.18;

private:
    void subscribe();
    void receive(const HUDState& state);
    void finishHiding();
    void saveUserMove(QPoint topLeft);
    std::optional<QPointF> savedPosition() const;

    HUDViewModel viewModel_;
    std::unique_ptr<HUDPanel> panel_;
    HUDState lastSeenState_ = HUDState::idle();
    bool isHiding_ = false;
};
