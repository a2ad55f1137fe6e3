/*
 * Pairs a wrapped explanation with a left-aligned button and turns the button's click into
 * setupAssistantRequested. The card opens nothing itself, so its owner has to connect that signal
 * before the button has any effect.
 */
#include "EllowmarchHub/Settings/SetupAssistantCard.h"

#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

using namespace Qt::StringLiterals;

SetupAssistantCard::SetupAssistantCard(QWidget* parent)
    : SectionCard(u"sparkles"_s,
                  EllowmarchL10n::tr(u"Setup & Onboarding Assistant"_s, u"Setup & Einrichtungs-Assistent"_s), 12, 1,
                  parent),
      button_(actionButton(u"arrow.counterclockwise"_s,
                           EllowmarchL10n::tr(u"Launch Setup Assistant..."_s, u"Setup-Assistenten öffnen..."_s)))
{
    auto* text = new TextLabel(
        EllowmarchL10n::tr(u"Want to launch the 5-step onboarding wizard (permissions, key setup, test "
                           u"dictation) again?"_s,
                           u"Möchtest du den geführten 5-Schritte-Assistenten (Berechtigungen, Tastenwahl, "
                           u"Test-Diktat) erneut aufrufen?"_s),
        HubFont::system(13), ThemeColor::of(EllowmarchTheme::Role::textSecondary));
    text->setWordWrap(true);
    addWidget(text);
    addWidget(button_, Qt::AlignLeft);
    // Signal to signal: each click is passed straight on, with no slot and no state of the card in
    // between, so repeated clicks are announced repeatedly.
    connect(button_, &SymbolButton::clicked, this, &SetupAssistantCard::setupAssistantRequested);
}
