/*
 * Fills a selection card with a key cap above three centred texts and recolours them as the card's
 * state changes. Both setters let the base class act first and then adjust the parts this class
 * adds: being selected affects the key cap and the subtitle, being choosable affects the label, so
 * neither undoes the other's colours.
 */
#include "EllowmarchHub/Onboarding/TriggerKeyCard.h"

#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "EllowmarchHub/Onboarding/StepParts.h"

#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

TriggerKeyCard::TriggerKeyCard(const QString& key, const QString& label, const QString& subtitle, const QString& desc,
                               QWidget* parent)
    : SelectionCard({210, 200}, 20, 14, parent),
      key_(key),
      keycap_(new KeycapBadge(OnboardingSteps::keycapText(key), 18)),
      label_(new TextLabel(label, StepParts::font(14, QFont::Bold), ThemeColor::of(Role::textPrimary))),
      subtitle_(new TextLabel(subtitle, StepParts::font(11, QFont::Medium), ThemeColor::of(Role::textSecondary)))
{
    auto* keycapFrame = new QWidget;
    // A fixed height makes the texts start at the same level on each card, whatever the height of
    // its key cap.
    keycapFrame->setFixedHeight(38);
    auto* keycapLayout = new QVBoxLayout(keycapFrame);
    StepParts::tighten(*keycapLayout, 0);
    keycapLayout->addWidget(keycap_, 0, Qt::AlignCenter);
    addToColumn(keycapFrame);

    auto* texts = new QWidget;
    // The 210 and 20 repeat the values given to SelectionCard above and have to change with them:
    // 210 - 2 * 20 leaves 170 for the description to wrap in.
    texts->setFixedWidth(210 - 2 * 20);
    auto* column = new QVBoxLayout(texts);
    StepParts::tighten(*column, 3);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    column->addWidget(subtitle_, 0, Qt::AlignHCenter);
    column->addWidget(
        StepParts::wrappingText(desc, StepParts::font(11), ThemeColor::of(Role::textSecondary), Qt::AlignHCenter));
    addToColumn(texts);
    TriggerKeyCard::setSelected(false);
}

void TriggerKeyCard::setSelected(bool selected)
{
    SelectionCard::setSelected(selected);
    keycap_->setHighlighted(selected);
    subtitle_->setColor(ThemeColor::of(selected ? Role::primaryAccent : Role::textSecondary));
}

void TriggerKeyCard::setChoosable(bool choosable)
{
    SelectionCard::setChoosable(choosable);
    label_->setColor(ThemeColor::of(choosable ? Role::textPrimary : Role::textSecondary));
}
