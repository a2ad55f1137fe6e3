/*
 * Builds a chip that shows a term and asks for its removal through a signal, leaving the
 * dictionary and itself unchanged.
 */
#include "EllowmarchHub/Dictionary/DictionaryChip.h"

#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>

using Role = EllowmarchTheme::Role;

namespace {

CardFrame::Look chipLook()
{
    const ThemeColor fill = ThemeColor::of(Role::subtleBadgeBackground);
    return {fill, fill, 0, 6};
}

SymbolButton::Look removeLook()
{
    SymbolButton::Look look;
    look.symbol = QStringLiteral("xmark");
    look.symbolSize = 8;
    look.horizontalPadding = 0;
    look.verticalPadding = 0;
    look.foreground = ThemeColor::of(Role::textSecondary);
    return look;
}

} // namespace

DictionaryChip::DictionaryChip(const QString& term, QWidget* parent)
    : CardFrame(chipLook(), parent), term_(term), removeButton_(new SymbolButton({}, removeLook(), this))
{
    // Fixed in both directions, the chip keeps the size of its contents instead of being stretched
    // by the layout around it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 5, 9, 5);
    row->setSpacing(5);
    row->addWidget(new TextLabel(term, HubFont::system(12, QFont::Medium), ThemeColor::of(Role::textPrimary), this));
    row->addWidget(removeButton_);
    // The stored copy of the term is sent, since the constructor's reference may be gone by the
    // time of a click.
    connect(removeButton_, &SymbolButton::clicked, this, [this] { emit removeRequested(term_); });
}
