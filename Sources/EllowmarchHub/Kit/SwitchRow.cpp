/*
 * Sets a title above a help text beside a switch. The row holds no setting of its own: callers
 * work with the switch directly, and the row only arranges it and changes the wording.
 */
#include "EllowmarchHub/Kit/SwitchRow.h"

#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SwitchRow::SwitchRow(const QString& title, const QString& help, QWidget* parent)
    : QWidget(parent),
      title_(
          new TextLabel(title, HubFont::system(13, QFont::Medium), ThemeColor::of(EllowmarchTheme::Role::textPrimary))),
      help_(new TextLabel(help, HubFont::system(11), ThemeColor::of(EllowmarchTheme::Role::textSecondary))),
      switch_(new ToggleSwitch)
{
    title_->setWordWrap(true);
    help_->setWordWrap(true);
    auto* label = new QVBoxLayout;
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(2);
    label->addWidget(title_);
    label->addWidget(help_);
    auto* row = new QHBoxLayout(this);
    // No margins, so the parent alone decides the padding around the row.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The texts take the spare width and wrap within it, which keeps the switch at the trailing
    // edge and at its own size.
    row->addLayout(label, 1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
}

// Replaces both texts and leaves the switch in its position.
void SwitchRow::setTexts(const QString& title, const QString& help)
{
    title_->setText(title);
    help_->setText(help);
}
