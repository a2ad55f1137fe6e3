/*
 * Lays out the recorder row, the hint, the warning and the preset pills, and draws them from the
 * view model's state. User actions go to the model, which answers with changed, and render() then
 * sets the parts anew. Two notifications reach the screen by the same route, one making the model
 * re-read the stored shortcut, the other only the registration state. The static functions hold
 * the display rules and depend on nothing but their arguments. The presets must be built before
 * the first render(), which indexes their pills and texts.
 */
#include "EllowmarchHub/Settings/ShortcutRecorderButton.h"

#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Settings/OptionButton.h"
#include "EllowmarchHub/Settings/ShortcutRecorderViewModel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/NotificationNames.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// Maps a pill's position to its shortcut. The order matters, since presetLabel() marks the first
// index as the default and the last as legacy. An index outside 0 to 2 ends at optionS, so a new
// case also needs a higher presetCount.
const CustomShortcutModel& preset(int index)
{
    switch (index) {
    case 0: return CustomShortcutModel::defaultScratchpad();
    case 1: return CustomShortcutModel::optionShiftS();
    case 2: return CustomShortcutModel::commandShiftS();
    default: return CustomShortcutModel::optionS();
    }
}
// Must agree with preset(): cases 0, 1 and 2 plus the default make 4. It bounds both preset loops
// and tells presetLabel() which index is the last.
constexpr int presetCount = 4;

// The filled accent circle of a running recording.
class RecordingDot : public QWidget {
public:
    // The fixed square keeps the ellipse drawn into rect() a circle, whatever room the pill has.
    RecordingDot() { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With a pen set, the ellipse would get an outline around its fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(EllowmarchTheme::primaryAccent());
        painter.drawEllipse(QRectF(rect()));
    }
};

// Used for the hint and the warning, so both look alike. The label starts empty and without a
// parent; render() supplies the text, and the layout that receives the label supplies the parent.
TextLabel* wrappingOrangeText()
{
    auto* label = new TextLabel({}, HubFont::system(11, QFont::Medium), ThemeColor::of(SystemColor::orange));
    label->setWordWrap(true);
    return label;
}

} // namespace

ShortcutRecorderButton::ShortcutRecorderButton(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      viewModel_(new ShortcutRecorderViewModel(defaults, this)),
      pill_(new OptionButton(8, QMargins(12, 8, 12, 8))),
      recordingDot_(new RecordingDot),
      keycap_(new KeycapBadge({}, 12, true)),
      disabledSymbol_(new SymbolLabel(u"slash.circle"_s, 12, ThemeColor::of(Role::textSecondary))),
      pillText_(new TextLabel({}, HubFont::system(12, QFont::Medium), ThemeColor::of(Role::textSecondary))),
      disableButton_(new SymbolButton({}, SymbolButton::Look{.symbol = u"xmark.circle.fill"_s,
                                                             .symbolSize = 14,
                                                             .font = HubFont::system(14),
                                                             .horizontalPadding = 0,
                                                             .verticalPadding = 0,
                                                             .foreground = ThemeColor::of(Role::textSecondary, 0.7),
                                                             .symbolForeground = std::nullopt,
                                                             .background = std::nullopt})),
      escapeHint_(new TextLabel({}, HubFont::system(11), ThemeColor::of(Role::textSecondary))),
      hint_(wrappingOrangeText()),
      warning_(new QWidget),
      warningText_(wrappingOrangeText())
{
    // The pill keeps all four contents for good. The text is shown in every state, while render()
    // picks one of the other three to stand beside it.
    pill_->addContent(recordingDot_);
    pill_->addContent(keycap_);
    pill_->addContent(disabledSymbol_);
    pill_->addContent(pillText_);
    connect(pill_, &OptionButton::clicked, this, [this] {
        if (viewModel_->isRecording())
            viewModel_->stopRecording();
        else
            viewModel_->startRecording();
    });
    // Hovering goes through the model and comes back as changed, so render() stays the one place
    // that sets the pill's look.
    connect(pill_, &OptionButton::hoveredChanged, viewModel_, &ShortcutRecorderViewModel::setHovering);
    connect(disableButton_, &SymbolButton::clicked, viewModel_, &ShortcutRecorderViewModel::disableShortcut);

    auto* recorderRow = new QHBoxLayout;
    recorderRow->setSpacing(10);
    recorderRow->addWidget(pill_);
    recorderRow->addWidget(disableButton_);
    recorderRow->addWidget(escapeHint_);
    // The stretch takes up the spare width, so the row stays packed to the left as its parts
    // appear and disappear.
    recorderRow->addStretch(1);

    // Symbol and text live in a widget of their own, so one setVisible() on warning_ hides the
    // whole row.
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(4);
    // Aligned to the top so that the symbol stays beside the first line when the text wraps.
    warningRow->addWidget(new SymbolLabel(u"exclamationmark.triangle.fill"_s, 11, ThemeColor::of(SystemColor::orange)),
                          0, Qt::AlignTop);
    warningRow->addWidget(warningText_, 1);

    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(6);
    presetRow->setContentsMargins(0, 2, 0, 0);
    // Fills presetPills_ and presetTexts_, which render() indexes without a bounds check; it has
    // to come before the render() below.
    buildPresets(*presetRow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(recorderRow);
    column->addWidget(hint_);
    column->addWidget(warning_);
    column->addLayout(presetRow);

    connect(viewModel_, &ShortcutRecorderViewModel::changed, this, &ShortcutRecorderButton::render);
    // The observers capture a guarded pointer, which becomes null when the model is destroyed, so
    // a notification arriving after that does nothing.
    const QPointer<ShortcutRecorderViewModel> model = viewModel_;
    auto& center = NotificationCenter::defaultCenter();
    // The ids are kept because the destructor needs them to unregister. A shortcut saved by this
    // recorder is announced here as well; refresh() does not save, so no loop arises.
    observers_.push_back(
        center.addObserver(NotificationNames::ellowMarchScratchpadShortcutChanged, [model](const Notification&) {
            if (model)
                model->refresh();
        }));
    observers_.push_back(
        center.addObserver(NotificationNames::ellowMarchGlobalHotKeyRegistrationChanged, [model](const Notification&) {
            if (model)
                model->refreshRegistrationState();
        }));
    // A recording keeps the global hot keys suspended and its filter sees only this program's
    // events. Left running in the background, it would keep the hot keys off while the user works
    // elsewhere.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && viewModel_->isRecording())
            viewModel_->stopRecording();
    });
    // The model emits nothing while it is constructed, so the first drawing has to be asked for
    // directly.
    render();
}

// Runs before the model goes: as a child object it is deleted later, in the base class destructor,
// when the notification centre no longer calls these observers.
ShortcutRecorderButton::~ShortcutRecorderButton()
{
    for (const auto observer : observers_)
        NotificationCenter::defaultCenter().removeObserver(observer);
}

// A switched-off shortcut leaves nothing to disable, and during a recording the delete keys do the
// same job.
bool ShortcutRecorderButton::showsDisableButton(const ShortcutRecorderViewModel& model)
{
    return model.currentShortcut().isEnabled && !model.isRecording();
}

// Held back during a recording, when the hot keys are suspended and the user is already choosing a
// replacement.
bool ShortcutRecorderButton::showsWarning(const ShortcutRecorderViewModel& model)
{
    return model.isRegistrationBlocked() && !model.isRecording();
}

// The isEnabled test comes first, so a switched-off shortcut marks no pill even if its keys would
// match one.
bool ShortcutRecorderButton::isPresetSelected(const ShortcutRecorderViewModel& model, const CustomShortcutModel& preset)
{
    return model.currentShortcut().isEnabled && model.currentShortcut().matches(preset);
}

QString ShortcutRecorderButton::warningText(const CustomShortcutModel& shortcut)
{
    return shortcut.displayLabel()
           + EllowmarchL10n::tr(
               u" is already in use by the desktop or another app and is not active. Record a different shortcut."_s,
               u" wird bereits vom Desktop oder einer anderen App verwendet und ist nicht aktiv. Bitte ein anderes "
               u"Tastenkürzel aufzeichnen."_s);
}

// Index 0 gets the translated default suffix and index 3 the legacy one, which reads the same in
// both languages; 1 and 2 show their symbols alone.
QString ShortcutRecorderButton::presetLabel(int index)
{
    const QString symbols = preset(index).displayString;
    if (index == 0)
        return symbols + u" ("_s + EllowmarchL10n::tr(u"Default"_s, u"Standard"_s) + u")"_s;
    if (index == presetCount - 1)
        return symbols + u" (Legacy)"_s;
    return symbols;
}

// refresh() ends in changed, so showing the widget also redraws it, even when the stored shortcut
// is the same.
void ShortcutRecorderButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    viewModel_->refresh();
}

// Without this a hidden recorder would go on swallowing key presses. No check is needed, as
// stopRecording() changes nothing when no recording runs.
void ShortcutRecorderButton::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    viewModel_->stopRecording();
}

// Meant for a single call from the constructor; a second one would append another four pills to
// the vectors.
void ShortcutRecorderButton::buildPresets(QHBoxLayout& row)
{
    row.addWidget(new TextLabel(EllowmarchL10n::tr(u"Presets:"_s, u"Vorlagen:"_s), HubFont::system(11, QFont::Medium),
                                ThemeColor::of(Role::textSecondary, 0.8)));
    for (int index = 0; index < presetCount; ++index) {
        auto* pill = new OptionButton(0, QMargins(8, 4, 8, 4));
        auto* text =
            new TextLabel(presetLabel(index), HubFont::system(11, QFont::Medium), ThemeColor::of(Role::textSecondary));
        pill->addContent(text);
        // The index is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(pill, &OptionButton::clicked, this, [this, index] { viewModel_->applyPreset(preset(index)); });
        row.addWidget(pill);
        presetPills_.push_back(pill);
        presetTexts_.push_back(text);
    }
    row.addStretch(1);
}

void ShortcutRecorderButton::render()
{
    const ShortcutRecorderViewModel& model = *viewModel_;
    const CustomShortcutModel& shortcut = model.currentShortcut();
    const bool recording = model.isRecording();
    // Exactly one of dot, keycap and slash is visible. Recording shows the dot whether or not the
    // shortcut is enabled; otherwise isEnabled decides between the other two.
    recordingDot_->setVisible(recording);
    keycap_->setVisible(!recording && shortcut.isEnabled);
    keycap_->setKeyText(shortcut.displayString);
    disabledSymbol_->setVisible(!recording && !shortcut.isEnabled);
    if (recording) {
        pillText_->setText(EllowmarchL10n::tr(u"Type shortcut..."_s, u"Tastenkombination drücken..."_s));
        pillText_->setFont(HubFont::system(12, QFont::Bold));
        pillText_->setColor(ThemeColor::of(Role::primaryAccent));
    } else {
        pillText_->setText(shortcut.isEnabled ? EllowmarchL10n::tr(u"Click to change"_s, u"Klicken zum Ändern"_s)
                                              : EllowmarchL10n::tr(u"Disabled (Click to record)"_s,
                                                                   u"Deaktiviert (Klicken zum Aufzeichnen)"_s));
        // Font and colour are set in both branches because the label is reused; otherwise the bold
        // accent text would outlast the recording.
        pillText_->setFont(HubFont::system(12, QFont::Medium));
        pillText_->setColor(ThemeColor::of(Role::textSecondary));
    }
    // Recording outranks hovering: the border is then the accent at width 1.5, and the hover value
    // of 0.8 applies only at rest.
    pill_->setLook({.radius = 8,
                    .fill = ThemeColor::of(recording ? Role::surfaceSubtle : Role::cardBackground),
                    .border = recording ? ThemeColor::of(Role::primaryAccent)
                                        : ThemeColor::of(Role::cardBorder, model.isHovering() ? 0.8 : 1),
                    .borderWidth = recording ? 1.5 : 1});

    disableButton_->setVisible(showsDisableButton(model));
    disableButton_->setToolTip(EllowmarchL10n::tr(u"Disable Shortcut"_s, u"Tastenkürzel deaktivieren"_s));
    escapeHint_->setVisible(recording);
    escapeHint_->setText(
        EllowmarchL10n::tr(u"Press Esc to cancel · ⌫ to clear"_s, u"Esc zum Abbrechen · ⌫ zum Löschen"_s));
    hint_->setVisible(model.hintText().has_value());
    // An absent hint also empties the label, so no earlier message stays in it.
    hint_->setText(model.hintText().value_or(QString()));
    warning_->setVisible(showsWarning(model));
    warningText_->setText(warningText(shortcut));

    // Pills, texts and preset() share one order, so a single index addresses all three. Both
    // outcomes are set each time, which unmarks the pill selected before.
    for (int index = 0; index < presetCount; ++index) {
        const bool selected = isPresetSelected(model, preset(index));
        presetTexts_[index]->setFont(HubFont::system(11, selected ? QFont::Bold : QFont::Medium));
        presetTexts_[index]->setColor(ThemeColor::of(selected ? Role::primaryAccent : Role::textSecondary));
        presetPills_[index]->setLook(
            {.radius = 6,
             .fill = selected ? ThemeColor::of(Role::surfaceSubtle) : ThemeColor::of(Role::cardBackground, 0.6),
             .border = selected ? ThemeColor::of(Role::primaryAccent, 0.5) : ThemeColor::of(Role::cardBorder, 0.5)});
    }
}
