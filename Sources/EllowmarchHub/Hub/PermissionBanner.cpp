#include "EllowmarchHub/Hub/PermissionBanner.h"

#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace L10n = EllowmarchL10n;
using Role = EllowmarchTheme::Role;

PermissionBanner::PermissionBanner(QWidget* parent)
    : CardFrame({.fill = ThemeColor::of(SystemColor::orange, 0.12),
                 .border = ThemeColor::of(SystemColor::orange, 0.3),
                 .borderWidth = 1,
                 .radius = 10},
                parent)
{
    auto* title = new TextLabel(L10n::tr(QStringLiteral("Accessibility Permission Required"),
                                         QStringLiteral("Bedienungshilfe-Berechtigung erforderlich")),
                                HubFont::system(13, QFont::Bold), ThemeColor::of(Role::textPrimary));
    auto* explanation = new TextLabel(
        L10n::tr(
            QStringLiteral("Ellowmarch needs an X11 session with the XInput 2 extension to watch the dictation key."),
            QString::fromUtf8(
                "Ellowmarch braucht eine X11-Sitzung mit der XInput-2-Erweiterung, um die Diktier-Taste zu "
                "überwachen.")),
        HubFont::system(11), ThemeColor::of(Role::textSecondary));
    explanation->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(explanation);

    SymbolButton::Look look;
    look.font = HubFont::system(11, QFont::Medium);
    look.horizontalPadding = 8;
    look.verticalPadding = 3;
    look.radius = 5;
    look.foreground = ThemeColor::fixed(Qt::white);
    look.background = ThemeColor::of(Role::primaryAccent);
    auto* open =
        new SymbolButton(L10n::tr(QStringLiteral("Open Settings"), QString::fromUtf8("Einstellungen öffnen")), look);
    connect(open, &QAbstractButton::clicked, this, &PermissionBanner::openSettingsClicked);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16, ThemeColor::of(SystemColor::orange)));
    row->addLayout(texts, 1);
    row->addWidget(open);
}
