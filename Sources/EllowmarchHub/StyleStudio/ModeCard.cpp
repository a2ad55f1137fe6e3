/*
 * Builds the whole card in the constructor: a header row with icon, title and badge above a
 * word-wrapped prompt. No pointers to the parts are kept, so the content is fixed once built, and
 * the Qt parents own the widgets. Colours are handed on as unresolved ThemeColor values, which
 * leaves the choice of light or dark to the time of painting.
 */
#include "EllowmarchHub/StyleStudio/ModeCard.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

ModeCard::ModeCard(const QString& icon, const QString& title, const QString& apps, const QString& prompt,
                   QWidget* parent)
    : CardFrame({.borderWidth = 0.75, .radius = 10}, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    const ThemeColor tint = ThemeColor::of(Role::primaryAccent, 0.12);
    auto* square = new CardFrame({tint, tint, 0, 5}, this);
    square->setFixedSize(22, 22);
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new SymbolLabel(icon, 11, ThemeColor::of(Role::primaryAccent), square), 0, Qt::AlignCenter);
    header->addWidget(square);
    header->addWidget(
        new TextLabel(title, HubFont::system(13, QFont::DemiBold), ThemeColor::of(Role::textPrimary), this));
    // The stretch takes up the spare width between title and badge.
    header->addStretch();

    const ThemeColor subtle = ThemeColor::of(Role::surfaceSubtle);
    auto* badge = new CardFrame({subtle, subtle, 0, 5}, this);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(7, 3, 7, 2);
    badgeLayout->addWidget(new TextLabel(apps, HubFont::system(10.5), ThemeColor::of(Role::textSecondary), badge));
    // Keeps the badge at the size its text and margins ask for, so the row cannot stretch it.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(badge);
    column->addLayout(header);

    auto* promptLabel = new TextLabel(prompt, HubFont::system(12), ThemeColor::of(Role::textSecondary), this);
    // Without wrapping, a long prompt would widen the card instead of making it taller.
    promptLabel->setWordWrap(true);
    promptLabel->setExtraLineSpacing(2);
    column->addWidget(promptLabel);
}
