/*
 * Gives the warning card a fixed text in two languages and one button. It neither checks the
 * permission nor opens anything: the click leaves as a signal, and acting on it is left to whoever
 * connects.
 */
#include "EllowmarchHub/Hub/PermissionBanner.h"

#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>

namespace L10n = EllowmarchL10n;
using Role = EllowmarchTheme::Role;

PermissionBanner::PermissionBanner(QWidget* parent)
    : WarningBanner(
        L10n::tr(QStringLiteral("Accessibility Permission Required"),
                 QStringLiteral("Bedienungshilfe-Berechtigung erforderlich")),
        L10n::tr(
            QStringLiteral("Ellowmarch needs an X11 session with the XInput 2 extension to watch the dictation key."),
            QString::fromUtf8("Ellowmarch braucht eine X11-Sitzung mit der XInput-2-Erweiterung, um die "
                              "Diktier-Taste zu überwachen.")),
        parent)
{
    SymbolButton::Look look;
    look.font = HubFont::system(11, QFont::Medium);
    look.horizontalPadding = 8;
    look.verticalPadding = 3;
    look.radius = 5;
    // White in either appearance, because the text stands on the accent fill and not on the card.
    look.foreground = ThemeColor::fixed(Qt::white);
    look.background = ThemeColor::of(Role::primaryAccent);
    auto* open =
        new SymbolButton(L10n::tr(QStringLiteral("Open Settings"), QString::fromUtf8("Einstellungen öffnen")), look);
    // Signal to signal: the click is passed straight on, and its checked argument is dropped.
    connect(open, &QAbstractButton::clicked, this, &PermissionBanner::openSettingsClicked);

    // Goes in after the texts, which take the row's spare width, so the button ends up at the
    // trailing edge.
    row().addWidget(open);
}
