/*
 * Builds the orange card the banners share: a triangle, then the title above the explanation, in
 * one horizontal row. Subclasses reach the explanation to change its text and the row to append
 * widgets at its end.
 */
#include "EllowmarchHub/Hub/WarningBanner.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

WarningBanner::WarningBanner(const QString& title, const QString& explanation, QWidget* parent)
    : CardFrame({.fill = ThemeColor::of(SystemColor::orange, 0.12),
                 .border = ThemeColor::of(SystemColor::orange, 0.3),
                 .borderWidth = 1,
                 .radius = 10},
                parent),
      explanation_(new TextLabel(explanation, HubFont::system(11), ThemeColor::of(Role::textSecondary))),
      row_(new QHBoxLayout(this))
{
    explanation_->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(title, HubFont::system(13, QFont::Bold), ThemeColor::of(Role::textPrimary)));
    texts->addWidget(explanation_);

    row_->setContentsMargins(12, 12, 12, 12);
    row_->setSpacing(12);
    row_->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16, ThemeColor::of(SystemColor::orange)));
    // Stretch 1 gives the texts the spare width and leaves the triangle and anything a subclass
    // appends at their own size. Joining the card's layout also makes the card the parent of both
    // labels.
    row_->addLayout(texts, 1);
}
