/*
 * Stacks a subclass's widgets above a pill and restyles card, pill and shadow together when the
 * choice changes. Being selected and being choosable are separate states: setChoosable leaves the
 * selection as it is. The card does not select itself on a click; whoever owns the group calls
 * setSelected.
 */
#include "EllowmarchHub/Onboarding/SelectionCard.h"

#include "EllowmarchHub/Kit/DropShadow.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

SelectionCard::SelectionCard(QSize size, int padding, int spacing, QWidget* parent)
    : OptionButton(0, QMargins(padding, padding, padding, padding), parent), pill_(new SymbolButton({}, {}))
{
    setFixedSize(size);
    // Keeps the keyboard focus off the pill, so that a card is not two stops for the Tab key.
    pill_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    StepParts::tighten(*column_, spacing);
    column_->addWidget(pill_, 0, Qt::AlignHCenter);
    addContent(content, Qt::AlignCenter);
    // The call is virtual, but during construction this class's version runs; a subclass has to
    // set up its own parts itself.
    setSelected(false);
}

void SelectionCard::addToColumn(QWidget* widget)
{
    // The pill is the last item, so inserting at count - 1 lands just above it. With the pill
    // alone the count is 1 and the index 0; the next widget gets index 1, so widgets keep the
    // order they were added in.
    column_->insertWidget(column_->count() - 1, widget, 0, Qt::AlignHCenter);
}

void SelectionCard::setChoosable(bool choosable)
{
    setEnabled(choosable);
    setCursor(choosable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    pill_->setVisible(choosable);
}

void SelectionCard::setSelected(bool selected)
{
    selected_ = selected;
    setLook({.radius = 14,
             .fill = ThemeColor::of(Role::cardBackground),
             .border = ThemeColor::of(selected ? Role::textPrimary : Role::cardBorder),
             .borderWidth = selected ? 1.5 : 1});
    pill_->setText(selected ? EllowmarchL10n::tr(u"Selected"_s, u"Ausgewählt"_s)
                            : EllowmarchL10n::tr(u"Select"_s, u"Wählen"_s));
    pill_->setLook(
        {.symbol = {},
         .font = StepParts::font(11, selected ? QFont::Bold : QFont::Medium),
         .horizontalPadding = 12,
         .verticalPadding = 4,
         .radius = 6,
         .foreground = ThemeColor::of(selected ? Role::actionButtonForeground : Role::textSecondary),
         .symbolForeground = std::nullopt,
         .background = selected ? std::optional(ThemeColor::of(Role::actionButtonBackground)) : std::nullopt});
    // Both branches apply a shadow, so that the deeper one is replaced when the card loses the
    // selection.
    if (selected)
        DropShadow::apply(*this, 0.06, 8, {0, 2});
    else
        DropShadow::apply(*this, 0.02, 4, {0, 2});
}
