#include "FloatingHUD/HUDController.h"

#include "Base/Scheduler.h"
#include "Base/UserDefaults.h"
#include "FloatingHUD/HUDPlacement.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QPointer>

HUDController::HUDController(const PanelMaker& makePanel)
{
    std::unique_ptr<HUDPanel> panel = makePanel(viewModel_);
    panel->onUserMove = [this](QPoint topLeft) { saveUserMove(topLeft); };
    subscribe();
    panel_ = std::move(panel);
}

HUDController::~HUDController() = default;

// Each state that differs from the one before reaches the controller on a later pass of
// the event loop, never inside the write; the first is the state held now.
void HUDController::subscribe()
{
    const auto deliver = [this](HUDState state) {
        Scheduler::main().post([controller = QPointer(this), state = std::move(state)] {
            if (controller)
                controller->receive(state);
        });
    };
    lastSeenState_ = viewModel_.state();
    deliver(viewModel_.state());
    connect(&viewModel_, &HUDViewModel::stateChanged, this, [this, deliver](const HUDState& state) {
        if (lastSeenState_ == state)
            return;
        lastSeenState_ = state;
        deliver(state);
    });
    // The quick-copy pill changes its width when it shows "copied".
    connect(&viewModel_, &HUDViewModel::quickCopyCopiedChanged, this, [this] {
        Scheduler::main().post([controller = QPointer(this)] {
            if (controller)
                controller->updatePosition();
        });
    });
}

// An idle that arrives after a newer state was written would hide what that state shows.
void HUDController::receive(const HUDState& state)
{
    if (!state.is<HUDState::Idle>())
        updatePosition();
    else if (viewModel_.state().is<HUDState::Idle>())
        hide();
}

void HUDController::updateState(HUDState state)
{
    const bool idle = state.is<HUDState::Idle>();
    viewModel_.setState(std::move(state));
    if (idle) {
        hide();
        return;
    }
    show();
    updatePosition();
}

void HUDController::show()
{
    if (!panel_)
        return;
    isHiding_ = false;
    updatePosition();
    panel_->orderFront();
    panel_->animateAlpha(1, fadeInSeconds, HUDPanel::Timing::easeOut, {});
}

void HUDController::hide()
{
    if (!panel_ || isHiding_)
        return;
    isHiding_ = true;
    panel_->animateAlpha(0, fadeOutSeconds, HUDPanel::Timing::easeIn, [controller = QPointer(this)] {
        if (controller)
            controller->finishHiding();
    });
}

// A show() after the fade-out began, or an opacity that is not fully gone, keeps the panel.
void HUDController::finishHiding()
{
    if (!isHiding_ || !panel_ || panel_->alpha() != 0)
        return;
    panel_->orderOut();
    isHiding_ = false;
}

void HUDController::updatePosition()
{
    if (!panel_)
        return;
    const QSize size = HUDPlacement::panelSize(panel_->fittingSize());
    panel_->setFrame(HUDPlacement::frame(panel_->activeScreen(), size, savedPosition()));
}

void HUDController::resetPosition()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.remove(SettingsKeys::hudPositionX);
    defaults.remove(SettingsKeys::hudPositionY);
    updatePosition();
}

void HUDController::showQuickCopy(QString text)
{
    viewModel_.triggerQuickCopy(std::move(text));
    show();
    updatePosition();
}

void HUDController::saveUserMove(QPoint topLeft)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setDouble(SettingsKeys::hudPositionX, topLeft.x());
    defaults.setDouble(SettingsKeys::hudPositionY, topLeft.y());
}

std::optional<QPointF> HUDController::savedPosition() const
{
    const UserDefaults& defaults = UserDefaults::standard();
    const std::optional<double> x = defaults.doubleValue(SettingsKeys::hudPositionX);
    const std::optional<double> y = defaults.doubleValue(SettingsKeys::hudPositionY);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}
