/*
 * Builds a card row of symbol, texts and a trailing slot, then switches its look between two
 * states. The slot holds both the badge and the button, and setGranted shows exactly one of them
 * while recolouring the symbol and its circle. The card decides nothing itself: a press is passed
 * on as allowClicked, and the owner calls setGranted when the permission is known.
 */
#include "EllowmarchHub/Onboarding/PermissionCard.h"

#include "EllowmarchHub/Kit/DropShadow.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// Returns the badge without a parent; the card's row layout takes it over.
CardFrame* enabledBadge()
{
    auto* badge =
        new CardFrame({.fill = ThemeColor::of(SystemColor::green, 0.12), .border = {}, .borderWidth = 0, .radius = 8});
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(5);
    row->addWidget(new SymbolLabel(u"checkmark"_s, 10, ThemeColor::of(SystemColor::green)));
    row->addWidget(new TextLabel(EllowmarchL10n::tr(u"Enabled"_s, u"Aktiviert"_s), StepParts::font(12, QFont::DemiBold),
                                 ThemeColor::of(SystemColor::green)));
    return badge;
}

} // namespace

// Members are initialised in the order the header declares them, so icon_ has to stay declared
// before iconBadge_, which wraps it.
PermissionCard::PermissionCard(const QString& icon, const QString& title, const QString& desc, QWidget* parent)
    : CardFrame({.radius = 12}, parent),
      icon_(new SymbolLabel(icon, 16, ThemeColor::of(Role::textPrimary))),
      iconBadge_(StepParts::circleAround(icon_, 38, ThemeColor::of(Role::surfaceSubtle))),
      enabledBadge_(enabledBadge()),
      allow_(new SymbolButton(EllowmarchL10n::tr(u"Allow"_s, u"Erlauben"_s),
                              {.symbol = {},
                               .font = StepParts::font(12, QFont::DemiBold),
                               .horizontalPadding = 16,
                               .verticalPadding = 7,
                               .radius = 8,
                               .foreground = ThemeColor::of(Role::actionButtonForeground),
                               .symbolForeground = std::nullopt,
                               .background = ThemeColor::of(Role::actionButtonBackground)}))
{
    DropShadow::apply(*this, 0.02, 4, {0, 1});
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(iconBadge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    StepParts::tighten(*texts, 3);
    texts->addWidget(new TextLabel(title, StepParts::font(14, QFont::DemiBold), ThemeColor::of(Role::textPrimary)));
    texts->addWidget(
        StepParts::wrappingText(desc, StepParts::font(12), ThemeColor::of(Role::textSecondary), Qt::AlignLeft, 2));
    // The only stretch in the row: the texts take the spare width and push the badge or button to
    // the trailing edge.
    row->addLayout(texts, 1);
    row->addWidget(enabledBadge_, 0, Qt::AlignVCenter);
    row->addWidget(allow_, 0, Qt::AlignVCenter);
    connect(allow_, &SymbolButton::clicked, this, &PermissionCard::allowClicked);
    // Has to follow the addWidget calls. Until the layout gives the button a parent, making it
    // visible would open it as a window of its own.
    setGranted(false);
}

void PermissionCard::setGranted(bool granted)
{
    granted_ = granted;
    // The whole look is handed over again, so the radius is repeated: 19 is half of the 38 the
    // circle was made with, and changing one without the other would spoil the circle.
    iconBadge_->setLook(
        {.fill = granted ? ThemeColor::of(SystemColor::green, 0.12) : ThemeColor::of(Role::surfaceSubtle),
         .border = {},
         .borderWidth = 0,
         .radius = 19});
    icon_->setColor(granted ? ThemeColor::of(SystemColor::green) : ThemeColor::of(Role::textPrimary));
    // A hidden widget takes no room in the row, so the texts gain or lose the difference in width.
    enabledBadge_->setVisible(granted);
    allow_->setVisible(!granted);
}
