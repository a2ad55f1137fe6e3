/*
 * Lays out the frame the settings cards share: a column whose first entry is the header row, with
 * a card's own widgets and dividers following in the order they are added. Widgets are handed over
 * without a parent, and the layout makes them children of the card.
 */
#include "EllowmarchHub/Settings/SectionCard.h"

#include "EllowmarchHub/Kit/Divider.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

// The spacing applies between the entries of the column, header and dividers included; the gap
// within the header is set apart from it.
SectionCard::SectionCard(const QString& symbol, const QString& title, int spacing, double borderWidth, QWidget* parent)
    : CardFrame(Look{.borderWidth = borderWidth}, parent), column_(new QVBoxLayout(this)), header_(new QHBoxLayout)
{
    column_->setContentsMargins(18, 18, 18, 18);
    column_->setSpacing(spacing);
    header_->setSpacing(6);
    header_->addWidget(new SymbolLabel(symbol, 13, ThemeColor::of(Role::textPrimary)));
    header_->addWidget(new TextLabel(title, HubFont::headline(), ThemeColor::of(Role::textPrimary)));
    // Keeps symbol and title at the leading edge and pushes whatever a card adds to header() later
    // to the trailing edge.
    header_->addStretch(1);
    column_->addLayout(header_);
}

// The default empty alignment lets the widget fill the column's width; a given one keeps it at its
// preferred size on that side.
void SectionCard::addWidget(QWidget* widget, Qt::Alignment alignment)
{
    column_->addWidget(widget, 0, alignment);
}

void SectionCard::addDivider()
{
    column_->addWidget(new Divider(0.4));
}

// The button has no parent yet, so the caller must place it in a layout or otherwise take
// ownership.
SymbolButton* SectionCard::actionButton(const QString& symbol, const QString& text)
{
    return new SymbolButton(text, SymbolButton::Look{.symbol = symbol,
                                                     .symbolSize = 12,
                                                     .font = HubFont::system(12, QFont::DemiBold),
                                                     .spacing = 6,
                                                     .horizontalPadding = 14,
                                                     .verticalPadding = 8,
                                                     .radius = 8,
                                                     .foreground = ThemeColor::of(Role::actionButtonForeground),
                                                     .symbolForeground = std::nullopt,
                                                     .background = ThemeColor::of(Role::actionButtonBackground)});
}
