/*
 * Shows two fixed statements, each a symbol beside a wrapping text. The card reads no setting and
 * connects no signal, so its texts do not reflect any state at run time.
 */
#include "EllowmarchHub/Settings/SecurityPrivacyCard.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds one statement row and returns it without a parent; addWidget on the card adopts it.
QWidget* line(const QString& symbol, const ThemeColor& symbolColour, const QString& text)
{
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Aligned to the top so that the symbol stays beside the first line when the text wraps;
    // centred, it would sink as the text grows.
    row->addWidget(new SymbolLabel(symbol, 13, symbolColour), 0, Qt::AlignTop);
    auto* label = new TextLabel(text, HubFont::system(13), ThemeColor::of(EllowmarchTheme::Role::textPrimary));
    label->setWordWrap(true);
    // The label takes the width left over by the symbol, which gives the wrapping its line length.
    row->addWidget(label, 1);
    return widget;
}

} // namespace

SecurityPrivacyCard::SecurityPrivacyCard(QWidget* parent)
    : SectionCard(u"shield.lefthalf.filled"_s,
                  EllowmarchL10n::tr(u"Security & Privacy Features"_s, u"Sicherheits- & Datenschutz-Funktionen"_s), 12,
                  1, parent)
{
    addWidget(
        line(u"lock.shield"_s, ThemeColor::of(SystemColor::green),
             EllowmarchL10n::tr(u"Password Guard active: password fields (AT-SPI) are automatically blocked."_s,
                                u"Password Guard aktiv: Passwortfelder (AT-SPI) werden automatisch geblockt."_s)));
    addWidget(
        line(u"music.note"_s, ThemeColor::of(EllowmarchTheme::Role::primaryAccent),
             EllowmarchL10n::tr(u"Audio Intelligence active: media players (MPRIS) pause during speech recording."_s,
                                u"Audio-Intelligenz aktiv: Mediaplayer (MPRIS) pausieren bei Aufnahme."_s)));
}
