/*
 * Offers the trigger keys as cards and keeps the highlighted one equal to the stored setting. A
 * click does not mark a card itself: it hands the card's key to the settings, whose change signal
 * leads to showChoice(), which redraws the choice on every card. A change made elsewhere therefore
 * shows up here in the same way. The cards have to exist before showChoice() first runs.
 */
#include "EllowmarchHub/Onboarding/TriggerKeyStepView.h"

#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "EllowmarchHub/Onboarding/TriggerKeyCard.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TriggerKeyStepView::TriggerKeyStepView(OnboardingSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    QVBoxLayout* column = StepParts::stepColumn(*this, 28);
    column->addWidget(StepParts::centredHeader(
        EllowmarchL10n::tr(u"Choose your dictation key"_s, u"Wähle deine Diktier-Taste"_s),
        EllowmarchL10n::tr(u"Hold this key in any app to start dictating instantly:"_s,
                           u"Halte diese Taste in jeder beliebigen App gedrückt, um sofort loszusprechen:"_s)));
    // Fills cards_, which showChoice() walks through at the end of this constructor.
    column->addWidget(cardsRow(), 0, Qt::AlignHCenter);
    StepParts::addCentred(
        *column,
        StepParts::tipBox(
            u"hand.tap"_s,
            EllowmarchL10n::tr(u"Tip for long texts & meetings:"_s, u"Tipp für lange Texte & Meetings:"_s),
            EllowmarchL10n::tr(u"Double-tap the key to toggle Hands-Free Mode – speak freely without holding."_s,
                               u"Ein Doppeltipp auf die Taste schaltet den Freihand-Modus ein – sprich frei, ohne die "
                               u"Taste gedrückt zu halten."_s),
            640));
    StepParts::addCentred(
        *column,
        StepParts::tipBox(
            u"wand.and.stars"_s, EllowmarchL10n::tr(u"Edit text by voice:"_s, u"Text per Sprache bearbeiten:"_s),
            EllowmarchL10n::tr(u"Select text, hold the key and say “make this more formal” or “translate this into "
                               u"English”."_s,
                               u"Text markieren, Taste halten und „mach das förmlicher“ oder „übersetze das ins "
                               u"Englische“ sagen."_s),
            640));
    column->addStretch(1);
    connect(&settings_, &OnboardingSettings::triggerKeyRawChanged, this, &TriggerKeyStepView::showChoice);
    // The signal tells of later changes only; this call marks the key that applies at the start.
    showChoice();
}

// Shown where Fn cannot start a dictation as well, with the reason, but not to be chosen.
TriggerKeyCard* TriggerKeyStepView::functionKeyCard()
{
    // Both variants carry the same key, "fn", so a stored "fn" marks this card even where it
    // cannot be chosen.
    if (DefaultTriggerKey::shared().functionKeyFires())
        return new TriggerKeyCard(u"fn"_s, u"Fn / Globe"_s,
                                  EllowmarchL10n::tr(u"Default & Recommended"_s, u"Standard & Empfohlen"_s),
                                  EllowmarchL10n::tr(u"Perfect for MacBooks."_s, u"Perfekt für MacBooks."_s));
    auto* card =
        new TriggerKeyCard(u"fn"_s, u"Fn / Globe"_s, EllowmarchL10n::tr(u"Not available"_s, u"Nicht verfügbar"_s),
                           EllowmarchL10n::tr(u"X11 does not report this key."_s, u"X11 meldet diese Taste nicht."_s));
    card->setChoosable(false);
    return card;
}

QWidget* TriggerKeyStepView::cardsRow()
{
    // The order here is the order from left to right and the one cards() returns. The first
    // argument of each card is the raw value that is stored and later compared, so changing it
    // would stop an already stored choice from matching; the other texts are free to change.
    cards_ = {
        functionKeyCard(),
        new TriggerKeyCard(u"rightOption"_s, EllowmarchL10n::tr(u"Option (Right ⌥)"_s, u"Option (⌥ Rechts)"_s),
                           u"Alternative"_s,
                           EllowmarchL10n::tr(u"Ideal for desktop keyboards."_s, u"Ideal für Desktop-Tastaturen."_s)),
        new TriggerKeyCard(u"rightCommand"_s, EllowmarchL10n::tr(u"Command (Right ⌘)"_s, u"Command (⌘ Rechts)"_s),
                           EllowmarchL10n::tr(u"Right Ctrl Key"_s, u"Rechte Strg-Taste"_s),
                           EllowmarchL10n::tr(u"Ctrl, right of the space bar."_s, u"Strg rechts der Leertaste."_s)),
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(24);
    for (TriggerKeyCard* card : cards_) {
        // The layout makes the row the card's parent, and so its owner; cards_ holds plain
        // pointers that delete nothing.
        layout->addWidget(card);
        connect(card, &TriggerKeyCard::clicked, this, [this, card] { settings_.selectTriggerKey(card->key()); });
    }
    return row;
}

// Sets every card, not just the new one, so the earlier choice loses its mark. With "rightOption"
// stored, the second card is selected and the first and third are cleared; a value that matches no
// card leaves all of them unmarked.
void TriggerKeyStepView::showChoice()
{
    const QString stored = settings_.triggerKeyRaw();
    for (TriggerKeyCard* card : cards_)
        card->setSelected(card->key() == stored);
}
