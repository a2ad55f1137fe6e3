/*
 * Builds the card that picks the speech model and switches live translation and the AI polish.
 * modelList() creates one clickable row per variant and records its widgets in rows_; render()
 * then restyles those rows and sets both switches from the model. User input goes straight to the
 * view model, which answers with settingChanged, and the three keys shown here trigger a new
 * render(). Rows and switches must exist before render() runs for the first time.
 */
#include "EllowmarchHub/Settings/SpeechModelCard.h"

#include "EllowmarchHub/Kit/SwitchRow.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Settings/OptionButton.h"
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// The names of the speech recogniser and of the language model's family the program runs.
const QString recognizerName = u"Whisper"_s;
// Spliced into both translations of the polish title, giving for example "AI Polish & Style
// Assistant (Qwen3 LLM)". It is display text and selects no model.
const QString languageModelFamily = u"Qwen3"_s;

} // namespace

SpeechModelCard::SpeechModelCard(SettingsHubViewModel& model, QWidget* parent)
    : SectionCard(u"cpu"_s, EllowmarchL10n::tr(u"Speech Model & AI Modes"_s, u"Sprachmodell & KI-Modi"_s), 14, 1,
                  parent),
      model_(model)
{
    addWidget(modelList());
    addDivider();
    translation_ = new SwitchRow(
        EllowmarchL10n::tr(u"Live Translation (~100 Languages → English)"_s,
                           u"Live-Übersetzung (~100 Sprachen → Englisch)"_s),
        EllowmarchL10n::tr(u"Speak in German – text is translated to English in real-time and typed at your "
                           u"cursor."_s,
                           u"Sprich auf Deutsch – der Text wird in Echtzeit ins Englische übersetzt und an der "
                           u"Cursorposition eingefügt."_s));
    addWidget(translation_);
    addDivider();
    polish_ = new SwitchRow(
        EllowmarchL10n::tr(u"AI Polish & Style Assistant ("_s + languageModelFamily + u" LLM)"_s,
                           u"KI-Politur & Stil-Assistent ("_s + languageModelFamily + u" LLM)"_s),
        EllowmarchL10n::tr(u"Rewrites spoken notes into professional, polished and error-free prose via local "
                           u"LLM."_s,
                           u"Formuliert gesprochene Sätze via lokalem Sprachmodell geschäftlich und fehlerfrei "
                           u"aus."_s));
    addWidget(polish_);
    // Both switches write to the model on toggled. Since render() also sets these switches, it has
    // to silence them first, or showing a value would store it again.
    connect(&translation_->toggleSwitch(), &ToggleSwitch::toggled, &model_, &SettingsHubViewModel::setTranslateMode);
    connect(&polish_->toggleSwitch(), &ToggleSwitch::toggled, &model_, &SettingsHubViewModel::setSmartRewrite);
    // Covers changes made outside this card as well as its own clicks. Other settings are skipped
    // because they alter nothing shown here.
    connect(&model_, &SettingsHubViewModel::settingChanged, this, [this](const QString& key) {
        if (key == SettingsKeys::whisperModel || key == SettingsKeys::translateMode
            || key == SettingsKeys::smartRewrite)
            render();
    });
    render();
}

// Creates the rows in the order of allCases() and appends to rows_ in that same order, which
// render() relies on. It must run only once, since a second call would append a duplicate set.
QWidget* SpeechModelCard::modelList()
{
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = new TextLabel(recognizerName
                                      + EllowmarchL10n::tr(u" Speech Model (100% local on your CPU):"_s,
                                                           u" Spracherkennungsmodell (100% lokal auf deiner CPU):"_s),
                                  HubFont::system(12, QFont::Medium), ThemeColor::of(Role::textSecondary));
    caption->setContentsMargins(0, 0, 0, 2);
    column->addWidget(caption);
    for (const WhisperModelVariant variant : WhisperModelVariant::allCases()) {
        const QString name = variant.displayName();
        auto* button = new OptionButton(10, QMargins(12, 8, 12, 8));
        // Circle, colour and title weight are those of an unselected row; render() replaces them
        // for the selected one.
        auto* mark = new SymbolLabel(u"circle"_s, 14, ThemeColor::of(Role::textSecondary, 0.4));
        auto* title = new TextLabel(SettingsHubViewModel::modelTitle(name), HubFont::system(13, QFont::Medium),
                                    ThemeColor::of(Role::textPrimary));
        auto* texts = new QWidget;
        auto* stack = new QVBoxLayout(texts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(title);
        // The second line is optional: a variant without secondary text gets no label, so its row
        // is simply one line high.
        if (const auto secondary = SettingsHubViewModel::modelSecondaryText(name))
            stack->addWidget(new TextLabel(*secondary, HubFont::system(11), ThemeColor::of(Role::textSecondary)));
        button->addContent(mark);
        button->addContent(texts);
        button->addStretch();
        // The variant is captured by value, because the loop variable no longer exists when the
        // button is clicked.
        connect(button, &OptionButton::clicked, this, [this, variant] { model_.chooseModel(variant); });
        column->addWidget(button);
        rows_.push_back({button, mark, title});
    }
    return widget;
}

void SpeechModelCard::render()
{
    // Rows and variants are paired by index, so row 0 belongs to variants[0] and so on. This holds
    // as long as allCases() returns the same variants in the same order as when modelList() ran;
    // filtering or sorting in only one of the two places would mark the wrong row.
    const auto variants = WhisperModelVariant::allCases();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const bool selected = model_.isModelSelected(variants[index]);
        const ModelRow& row = rows_[index];
        row.mark->setSymbol(selected ? u"checkmark.circle.fill"_s : u"circle"_s);
        row.mark->setColor(selected ? ThemeColor::of(Role::primaryAccent) : ThemeColor::of(Role::textSecondary, 0.4));
        row.title->setFont(HubFont::system(13, selected ? QFont::DemiBold : QFont::Medium));
        // An unselected row gets no fill at all instead of a neutral colour, so the card's
        // background shows through.
        row.button->setLook(
            {.radius = 8, .fill = selected ? std::optional(ThemeColor::of(Role::surfaceSubtle)) : std::nullopt});
    }
    // Without the blockers, a translate mode changed elsewhere would flip the switch here, emit
    // toggled and call setTranslateMode() a second time. Anything else listening to toggled also
    // hears nothing of changes made by render().
    const QSignalBlocker translationBlocker(&translation_->toggleSwitch());
    translation_->toggleSwitch().setChecked(model_.isTranslateMode());
    const QSignalBlocker polishBlocker(&polish_->toggleSwitch());
    polish_->toggleSwitch().setChecked(model_.isSmartRewrite());
}
