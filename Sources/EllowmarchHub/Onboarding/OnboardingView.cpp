/*
 * Puts a header, one exchangeable step and a footer into the wizard's frame. The buttons only
 * change the step in the view model; its signal runs showStep, which replaces the step's view and
 * updates the header and the buttons. Each step is built anew when it is entered, so whatever must
 * outlast it belongs in the view model or the settings, which live as long as this view. The last
 * button runs the action given by the owner.
 */
#include "EllowmarchHub/Onboarding/OnboardingView.h"

#include "EllowmarchHub/Components/LuxuryPrimaryButton.h"
#include "EllowmarchHub/Kit/Divider.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Onboarding/LanguageStepView.h"
#include "EllowmarchHub/Onboarding/OnboardingHeader.h"
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/PermissionsStepView.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "EllowmarchHub/Onboarding/TestDictationStepView.h"
#include "EllowmarchHub/Onboarding/TriggerKeyStepView.h"
#include "EllowmarchHub/Onboarding/WelcomeStepView.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The new step fades in over the canvas.
void fadeIn(QWidget& step)
{
    auto* effect = new QGraphicsOpacityEffect(&step);
    effect->setOpacity(0);
    step.setGraphicsEffect(effect);
    // The animation belongs to the effect and the effect to the step, so leaving the step in the
    // middle of the fade takes both away with it.
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(220);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Without the effect the step draws directly again, and its own shadows stay sharp.
    QObject::connect(fade, &QPropertyAnimation::finished, &step, [&step] { step.setGraphicsEffect(nullptr); });
    fade->start();
}

} // namespace

OnboardingView::OnboardingView(std::function<void()> onFinish, ModelStatusManager& modelStatus, UserDefaults& defaults,
                               QWidget* parent)
    : QWidget(parent),
      onFinish_(std::move(onFinish)),
      modelStatus_(modelStatus),
      model_(new OnboardingViewModel(this)),
      settings_(new OnboardingSettings(defaults, this)),
      header_(new OnboardingHeader(modelStatus)),
      stepArea_(new QWidget)
{
    setMinimumSize(980, 640);
    auto* column = new QVBoxLayout(this);
    StepParts::tighten(*column, 0);
    column->addWidget(header_);
    column->addWidget(new Divider(0.4));
    auto* stepLayout = new QVBoxLayout(stepArea_);
    StepParts::tighten(*stepLayout, 0);
    // The step area takes all the spare height, so the header and the footer stay in place
    // whatever the step contains.
    column->addWidget(stepArea_, 1);
    column->addWidget(new Divider(0.4));
    column->addWidget(footer());

    connect(model_, &OnboardingViewModel::currentStepChanged, this, &OnboardingView::showStep);
    // The user may grant a permission in another program and then return, so the permissions are
    // checked again whenever the application becomes active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model_->checkPermissionsLive();
    });
    // The view model reports only changes, so the first step is shown by hand. This must come
    // after footer(), because showStep uses the three buttons made there.
    showStep(model_->currentStep());
}

QWidget* OnboardingView::footer()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(40, 18, 40, 18);
    back_ = new SymbolButton(EllowmarchL10n::tr(u"Back"_s, u"Zurück"_s),
                             {.symbol = u"chevron.left"_s,
                              .symbolSize = 11,
                              .symbolAfterText = false,
                              .font = StepParts::font(13, QFont::Medium),
                              .spacing = 6,
                              .horizontalPadding = 0,
                              .verticalPadding = 0,
                              .radius = 0,
                              .foreground = ThemeColor::of(EllowmarchTheme::Role::textSecondary),
                              .symbolForeground = std::nullopt,
                              .background = std::nullopt});
    // Back goes straight to the view model and commits nothing, while Continue passes through
    // goOn.
    connect(back_, &SymbolButton::clicked, model_, &OnboardingViewModel::prevStep);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    continue_ =
        new LuxuryPrimaryButton(EllowmarchL10n::tr(u"Continue"_s, u"Weiter"_s), u"arrow.right"_s, [this] { goOn(); });
    row->addWidget(continue_, 0, Qt::AlignVCenter);
    // Shares the right end of the footer with Continue; showStep makes one of the two visible and
    // hides the other.
    finish_ = new LuxuryPrimaryButton(EllowmarchL10n::tr(u"Launch Ellowmarch Now"_s, u"Ellowmarch jetzt starten"_s),
                                      u"arrow.right"_s, [this] { onFinish_(); });
    row->addWidget(finish_, 0, Qt::AlignVCenter);
    return footer;
}

// Leaving the language step stores the language as shown, so the setting exists from then
// on even when the user chose nothing.
void OnboardingView::goOn()
{
    // The step has to be read before nextStep moves it on. The 3 is the language step's number in
    // makeStepView, and the two must change together.
    if (model_->currentStep() == 3)
        settings_->commitLanguage();
    model_->nextStep();
}

// Returns a view without a parent; showStep places it in the step area, which then owns it. An
// unknown number gives an empty widget, so the caller always has something to place.
QWidget* OnboardingView::makeStepView(int step)
{
    switch (step) {
    case 1: return new WelcomeStepView(*settings_);
    case 2: return new PermissionsStepView(*model_);
    case 3: return new LanguageStepView(*settings_);
    case 4: return new TriggerKeyStepView(*settings_);
    case 5: return new TestDictationStepView(*model_, *settings_, modelStatus_);
    default: return new QWidget;
    }
}

// The step that leaves is gone at once, and with it whatever it listened to.
void OnboardingView::showStep(int step)
{
    delete stepView_;
    stepView_ = makeStepView(step);
    stepArea_->layout()->addWidget(stepView_);
    // During construction the wizard is not visible yet, so the first step simply appears with the
    // window and does not fade. Later steps join a visible window and are shown explicitly before
    // the fade starts.
    if (isVisible()) {
        stepView_->show();
        fadeIn(*stepView_);
    }
    header_->showStep(step);
    back_->setVisible(OnboardingSteps::showsBackButton(step));
    continue_->setVisible(!OnboardingSteps::showsFinishButton(step));
    finish_->setVisible(OnboardingSteps::showsFinishButton(step));
    // The way on keeps the keyboard, so Space goes on through the steps and launches at the
    // last; the keyboard never falls to whatever the step shows first.
    (continue_->isVisible() ? continue_ : finish_)->setFocus(Qt::OtherFocusReason);
}

// Opening the window need not change the application's state, since the program may already be
// active. The permissions are therefore checked here too.
void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->checkPermissionsLive();
}

// Children paint after their parent, so this fill lies beneath the header, the step and the
// footer.
void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), EllowmarchTheme::canvasBackground());
}
