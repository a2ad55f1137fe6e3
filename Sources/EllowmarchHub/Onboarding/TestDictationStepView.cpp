/*
 * Lays out the dictation test step and keeps it in line with three sources: the speech model's
 * status, the stored trigger key and the wizard's model. The receiver passes dictated text to the
 * wizard's model and typing in the field goes there too; the field and the success line are then
 * drawn from that model, so it holds the one true copy of the text. The builder methods create the
 * widgets and fill the member pointers, and the show methods only update them. The builders
 * therefore have to run before the first update.
 */
#include "EllowmarchHub/Onboarding/TestDictationStepView.h"

#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Components/TryAgainButton.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/ProgressSpinner.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/PracticeField.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "LocalInference/ModelStatusManager.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// Shared by both status boxes, so the column keeps its width when one takes the other's place.
constexpr int boxWidth = 640;

} // namespace

// The model, the settings and the model status are held by reference and have to outlive the view.
// The receiver starts observing before any widget exists; that does no harm, because it talks only
// to the model, and the closing showText() picks up whatever text the model holds by then.
TestDictationStepView::TestDictationStepView(OnboardingViewModel& model, OnboardingSettings& settings,
                                             ModelStatusManager& modelStatus, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), modelStatus_(modelStatus), receiver_(model)
{
    QVBoxLayout* column = StepParts::stepColumn(*this, 20);
    column->addWidget(StepParts::centredHeader(
        EllowmarchL10n::tr(u"Your first dictation"_s, u"Dein erstes Diktat"_s),
        EllowmarchL10n::tr(
            u"Try it right here – once the model is ready, hold your key and speak:"_s,
            u"Probier es direkt hier aus – sobald das Modell bereit ist, halte deine Taste gedrückt und sprich:"_s)));
    StepParts::addCentred(*column, notReadyBox());
    StepParts::addCentred(*column, readyBox());
    column->addWidget(practiceArea(), 0, Qt::AlignHCenter);
    column->addStretch(1);

    // One slot serves all four signals, since it reads the whole status afresh each time. The
    // signals need the same signature to share this list. hasFailed() has no connection of its own
    // here and is picked up when one of the four fires.
    for (auto changed : {&ModelStatusManager::isReadyChanged, &ModelStatusManager::downloadProgressChanged,
                         &ModelStatusManager::statusTitleChanged, &ModelStatusManager::statusDescriptionChanged})
        connect(&modelStatus_, changed, this, &TestDictationStepView::showModelStatus);
    connect(&settings_, &OnboardingSettings::triggerKeyRawChanged, this,
            [this] { keycap_->setKeyText(OnboardingSteps::keycapText(settings_.triggerKeyRaw())); });
    connect(&model_, &OnboardingViewModel::testDictationTextChanged, this, &TestDictationStepView::showText);
    connect(field_, &PracticeField::textEdited, &model_, &OnboardingViewModel::setTestDictationText);
    // The signals report changes only, so both methods are called once by hand to show the state
    // found at the start. Without this, both status boxes and the success line would be visible
    // together.
    showModelStatus();
    showText();
}

QWidget* TestDictationStepView::notReadyBox()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    StepParts::tighten(*row, 14);
    auto* spinnerFrame = new QWidget;
    // The spinner and the failure mark share this frame and one of them is visible at a time. A
    // hidden widget takes no room in a layout, so the visible one is centred, and the fixed size
    // keeps the texts beside it from moving when they change places.
    spinnerFrame->setFixedSize(20, 20);
    auto* spinnerLayout = new QVBoxLayout(spinnerFrame);
    StepParts::tighten(*spinnerLayout, 0);
    spinner_ = new ProgressSpinner(16);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    failureMark_ = new SymbolLabel(u"exclamationmark.triangle.fill"_s, 16, ThemeColor::of(SystemColor::orange));
    spinnerLayout->addWidget(failureMark_, 0, Qt::AlignCenter);
    row->addWidget(spinnerFrame, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    StepParts::tighten(*texts, 3);
    auto* titleRow = new QHBoxLayout;
    StepParts::tighten(*titleRow, 8);
    // The title and the description start empty; showModelStatus() fills them before the
    // constructor ends.
    statusTitle_ = new TextLabel({}, StepParts::font(13, QFont::Bold), ThemeColor::of(Role::textPrimary));
    titleRow->addWidget(statusTitle_);
    waitNote_ = new TextLabel(EllowmarchL10n::tr(u"·  Please wait a moment"_s, u"·  Bitte kurz warten"_s),
                              StepParts::font(12, QFont::Medium), ThemeColor::of(SystemColor::orange));
    titleRow->addWidget(waitNote_);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    statusDescription_ =
        StepParts::wrappingText({}, StepParts::font(11), ThemeColor::of(Role::textSecondary), Qt::AlignLeft);
    texts->addWidget(statusDescription_);
    row->addLayout(texts, 1);

    downloadBar_ = new QProgressBar;
    // The bar counts in whole numbers while the progress is a fraction, so it is scaled to
    // thousandths: 0.425 becomes 425.
    downloadBar_->setRange(0, 1000);
    downloadBar_->setTextVisible(false);
    downloadBar_->setFixedSize(100, 6);
    row->addWidget(downloadBar_, 0, Qt::AlignVCenter);
    retry_ = new TryAgainButton(12);
    row->addWidget(retry_, 0, Qt::AlignVCenter);

    notReadyBox_ = StepParts::surround(content,
                                       {.fill = ThemeColor::of(SystemColor::orange, 0.08),
                                        .border = ThemeColor::of(SystemColor::orange, 0.35),
                                        .borderWidth = 1,
                                        .radius = 10},
                                       QMargins(14, 14, 14, 14));
    notReadyBox_->setFixedWidth(boxWidth);
    return notReadyBox_;
}

QWidget* TestDictationStepView::readyBox()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    StepParts::tighten(*row, 8);
    row->addWidget(StepParts::circle(8, ThemeColor::of(SystemColor::green)), 0, Qt::AlignVCenter);
    // The recognizer's name is added after the translation, so it is written once for both
    // languages.
    const QString engine = u" ("_s + FileTranscriberViewModel::recognizerName + u", CPU)"_s;
    row->addWidget(new TextLabel(EllowmarchL10n::tr(u"Speech Model Ready"_s, u"Sprachmodell bereit"_s) + engine,
                                 StepParts::font(12, QFont::DemiBold), ThemeColor::of(SystemColor::green)));
    row->addStretch(1);
    row->addWidget(new TextLabel(EllowmarchL10n::tr(u"100% Offline & Private"_s, u"100% Offline & Privat"_s),
                                 StepParts::font(11, QFont::Medium), ThemeColor::of(Role::textSecondary)));
    readyBox_ = StepParts::surround(content,
                                    {.fill = ThemeColor::of(SystemColor::green, 0.06),
                                     .border = ThemeColor::of(SystemColor::green, 0.2),
                                     .borderWidth = 1,
                                     .radius = 8},
                                    QMargins(14, 8, 14, 8));
    readyBox_->setFixedWidth(boxWidth);
    return readyBox_;
}

QWidget* TestDictationStepView::practiceArea()
{
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    StepParts::tighten(*column, 14);

    auto* instruction = new QHBoxLayout;
    StepParts::tighten(*instruction, 8);
    // Shows the key in force when the step is built; the constructor's connection replaces the
    // text when the stored key changes.
    keycap_ = new KeycapBadge(OnboardingSteps::keycapText(settings_.triggerKeyRaw()), 13, false);
    instruction->addWidget(keycap_, 0, Qt::AlignVCenter);
    instruction->addWidget(new TextLabel(EllowmarchL10n::tr(u"Hold and speak:"_s, u"Halten und sprechen:"_s),
                                         StepParts::font(13, QFont::Medium), ThemeColor::of(Role::textSecondary)));
    instruction->addWidget(new TextLabel(EllowmarchL10n::tr(u"“Hello Ellowmarch, testing my first dictation!”"_s,
                                                            u"„Hallo Ellowmarch, ich teste mein erstes Diktat!“"_s),
                                         StepParts::font(13, QFont::DemiBold), ThemeColor::of(Role::textPrimary)));
    column->addLayout(instruction);
    // addLayout() takes no alignment, so it is set afterwards. This works only once the row
    // belongs to the column.
    column->setAlignment(instruction, Qt::AlignHCenter);

    field_ = new PracticeField;
    column->addWidget(field_, 0, Qt::AlignHCenter);

    // The symbol and its text sit in a widget of their own, so that showText() can show or hide
    // them as one.
    success_ = new QWidget;
    auto* successRow = new QHBoxLayout(success_);
    StepParts::tighten(*successRow, 6);
    successRow->addWidget(new SymbolLabel(u"checkmark.circle.fill"_s, 15, ThemeColor::of(SystemColor::green)));
    successRow->addWidget(new TextLabel(EllowmarchL10n::tr(u"Dictation captured successfully! Ellowmarch is ready."_s,
                                                           u"Diktat erfolgreich erfasst! Ellowmarch ist startklar."_s),
                                        StepParts::font(13, QFont::DemiBold), ThemeColor::of(SystemColor::green)));
    column->addWidget(success_, 0, Qt::AlignHCenter);
    return area;
}

// A failed download or load is no wait: the box says why in full and offers to try again.
void TestDictationStepView::showModelStatus()
{
    const bool ready = modelStatus_.isReady();
    const bool failed = modelStatus_.hasFailed();
    // Exactly one of the two boxes is visible. The parts inside the waiting box are set even while
    // it is hidden, so they are right when it comes back.
    notReadyBox_->setVisible(!ready);
    readyBox_->setVisible(ready);
    spinner_->setVisible(!failed);
    failureMark_->setVisible(failed);
    waitNote_->setVisible(!failed);
    retry_->setVisible(failed);
    statusTitle_->setText(modelStatus_.statusTitle());
    statusDescription_->setText(modelStatus_.statusDescription());
    // A waiting text is held to two lines; a failure passes 0 so that its reason is not cut short.
    statusDescription_->setMaximumLineCount(failed ? 0 : 2);
    const float progress = modelStatus_.downloadProgress();
    // The bar appears only while a download is under way. At exactly 0 and at exactly 1 it is
    // hidden, which leaves the row's width to the texts.
    downloadBar_->setVisible(progress > 0 && progress < 1);
    downloadBar_->setValue(qRound(progress * 1000));
    field_->setPlaceholder(placeholder(ready, failed));
}

// Being ready is asked first and wins over a failure. With neither, the model is still being
// prepared and the text asks for patience.
QString TestDictationStepView::placeholder(bool ready, bool failed)
{
    if (ready)
        return EllowmarchL10n::tr(u"Click here, then hold your dictation key and speak..."_s,
                                  u"Klicke hier hinein, halte deine Diktier-Taste gedrückt und sprich..."_s);
    if (failed)
        return EllowmarchL10n::tr(u"The speech model is not ready yet. Try again above."_s,
                                  u"Das Sprachmodell ist noch nicht bereit. Oben erneut versuchen."_s);
    return EllowmarchL10n::tr(u"AI model is being prepared... Please wait a moment."_s,
                              u"Das KI-Modell wird noch vorbereitet... Bitte einen kurzen Moment warten."_s);
}

// Runs for dictated and typed text alike. Emptying the field hides the success line again.
void TestDictationStepView::showText()
{
    const QString text = model_.testDictationText();
    field_->setText(text);
    success_->setVisible(!text.isEmpty());
}

// Asks for the widget's own hidden flag, not isVisible(), which is false until the whole window is
// on screen. The answer is therefore right even when the step was never shown.
bool TestDictationStepView::showsReadyBox() const
{
    return !readyBox_->isHidden();
}

// Speaks for the bar alone: it can be true while the box around it is hidden.
bool TestDictationStepView::showsDownloadBar() const
{
    return !downloadBar_->isHidden();
}

bool TestDictationStepView::showsSuccess() const
{
    return !success_->isHidden();
}

// The retry button stands for the failure state, as showModelStatus() shows it exactly when
// hasFailed() is true.
bool TestDictationStepView::showsFailure() const
{
    return !retry_->isHidden();
}
