/*
 * Builds the language step and keeps its cards and picker in line with the stored setting.
 * Clicking a card or picking a row only applies a language through OnboardingSettings; its change
 * signal then runs showChoice, which works out the choices again and updates both. A change made
 * elsewhere arrives the same way. The cards and the picker must exist before the first showChoice,
 * since it touches both.
 */
#include "EllowmarchHub/Onboarding/LanguageStepView.h"

#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/LanguageCard.h"
#include "EllowmarchHub/Onboarding/LanguageChoices.h"
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// Raises the first character and leaves the rest alone, so "français" becomes "Français".
QString capitalised(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Reads the preferred languages and the stored setting afresh, so a caller gets the state of this
// moment and not that of the view's construction.
LanguageChoices currentChoices(const OnboardingSettings& settings)
{
    return LanguageChoices::make(PreferredLanguages::current(), settings.languageRaw());
}

} // namespace

LanguageStepView::LanguageStepView(OnboardingSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    QVBoxLayout* column = StepParts::stepColumn(*this, 26);
    column->addWidget(StepParts::centredHeader(
        EllowmarchL10n::tr(u"Which language do you dictate in?"_s, u"In welcher Sprache diktierst du?"_s),
        EllowmarchL10n::tr(
            u"Ellowmarch understands about 100 languages. Choose yours for the best accuracy, or let Ellowmarch "
            u"detect it."_s,
            u"Ellowmarch versteht rund 100 Sprachen. Wähle deine Sprache für die beste Genauigkeit oder lass "
            u"Ellowmarch sie erkennen."_s)));
    column->addWidget(cardsRow(), 0, Qt::AlignHCenter);
    column->addWidget(pickerRow(), 0, Qt::AlignHCenter);
    StepParts::addCentred(
        *column,
        StepParts::tipBox(u"text.bubble"_s, EllowmarchL10n::tr(u"Spoken commands"_s, u"Sprachbefehle"_s),
                          EllowmarchL10n::tr(
                              u"Say “comma”, “question mark” or “new line” while dictating in English, German, French, "
                              u"Spanish, Italian, Portuguese, Dutch or Polish. You can change the language anytime in "
                              u"the system tray."_s,
                              u"Sag beim Diktieren „Komma“, „Fragezeichen“ oder „neue Zeile“ – auf Deutsch, Englisch, "
                              u"Französisch, Spanisch, Italienisch, Portugiesisch, Niederländisch oder Polnisch. Die "
                              u"Sprache kannst du jederzeit in der Systemleiste ändern."_s),
                          680));
    column->addStretch(1);
    connect(&settings_, &OnboardingSettings::languageRawChanged, this, &LanguageStepView::showChoice);
    // The signal reports changes only, so the state found at the start has to be shown by hand.
    showChoice();
}

QWidget* LanguageStepView::cardsRow()
{
    const LanguageChoices choices = currentChoices(settings_);
    const TranscriptionLanguage automatic = TranscriptionLanguage::automatic();
    // Automatic detection comes first and is recommended unless exactly one language was
    // suggested. It brings a symbol, as it has no language code to show as its mark.
    cards_.push_back(new LanguageCard(automatic,
                                      EllowmarchL10n::tr(u"Detect automatically"_s, u"Automatisch erkennen"_s),
                                      EllowmarchL10n::tr(u"For several languages"_s, u"Für mehrere Sprachen"_s),
                                      u"globe"_s, choices.recommended == automatic));
    // The set of cards and the recommendation are fixed here for the life of the view; later
    // changes only move the selection.
    for (const TranscriptionLanguage& language : choices.suggestions) {
        // The empty symbol makes the card show the language's code. A language without a native
        // name gets an empty subtitle.
        cards_.push_back(new LanguageCard(language, language.displayName(),
                                          capitalised(language.nativeName().value_or(QString())), {},
                                          choices.recommended == language));
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    StepParts::tighten(*layout, 20);
    for (LanguageCard* card : cards_) {
        layout->addWidget(card);
        connect(card, &LanguageCard::clicked, this, [this, card] { settings_.applyLanguage(card->language()); });
    }
    return row;
}

QWidget* LanguageStepView::pickerRow()
{
    const LanguageChoices choices = currentChoices(settings_);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    StepParts::tighten(*layout, 10);
    layout->addWidget(new TextLabel(EllowmarchL10n::tr(u"Another language:"_s, u"Andere Sprache:"_s),
                                    StepParts::font(13, QFont::Medium), ThemeColor::of(Role::textSecondary)));
    picker_ = new QComboBox;
    picker_->setFixedWidth(260);
    // This row carries the same value that pickerValue returns while the stored language has a
    // card, so the lookup in showChoice leads back here.
    picker_->addItem(EllowmarchL10n::tr(u"Choose..."_s, u"Auswählen..."_s), QString());
    for (const TranscriptionLanguage& language : choices.otherLanguages)
        picker_->addItem(language.menuTitle(), language.rawValue());
    // activated, not currentIndexChanged: showing a value stored elsewhere stores nothing,
    // and "Choose..." stores nothing and shows the stored choice again.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (const auto language = TranscriptionLanguage::fromRawValue(picker_->itemData(index).toString()))
            settings_.applyLanguage(*language);
        else
            showChoice();
    });
    layout->addWidget(picker_);
    return row;
}

// At most one side shows the choice. With cards for German and English and French stored, no card
// is selected and the picker stands on French; once German is stored, its card is selected and the
// picker returns to its first row.
void LanguageStepView::showChoice()
{
    const LanguageChoices choices = currentChoices(settings_);
    for (LanguageCard* card : cards_)
        card->setSelected(choices.isSelected(card->language()));
    // Keeps the picker's index signals quiet while code, not the user, moves it. The block ends
    // with the function.
    const QSignalBlocker blocker(picker_);
    // findData gives -1 when no row carries the value, and an index of -1 would leave the box
    // blank. Raising it to 0 shows "Choose..." instead.
    picker_->setCurrentIndex(std::max(0, picker_->findData(choices.pickerValue())));
}
