/*
 * Builds the placeholder of the history list once, with the title, subtitle and key cap left
 * blank, and fills them on each setContent call. Only the hint's wording is fixed at construction,
 * so the widget has no title to show until the first call. HistoryListView makes that call
 * whenever it refreshes its header. The getters read back from the child widgets, so there is no
 * second copy of the texts to keep in step.
 */
#include "EllowmarchHub/History/HistoryEmptyState.h"

#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

HistoryEmptyState::HistoryEmptyState(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(16);
    // This stretch and the one at the end share the spare height, which keeps the block vertically
    // centred.
    column->addStretch();

    const ThemeColor subtle = ThemeColor::of(Role::surfaceSubtle);
    // Radius 26 is half of the 52 side, so the square frame is drawn as a circle; change both
    // numbers together.
    auto* circle = new CardFrame({subtle, subtle, 0, 26}, this);
    circle->setFixedSize(52, 52);
    auto* circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(new SymbolLabel("mic.fill", 20, ThemeColor::of(Role::textSecondary), circle), 0,
                            Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    title_ = new TextLabel({}, HubFont::system(16, QFont::Bold), ThemeColor::of(Role::textPrimary), this);
    title_->setAlignment(Qt::AlignCenter);
    subtitle_ = new TextLabel({}, HubFont::system(13), ThemeColor::of(Role::textSecondary), this);
    subtitle_->setWordWrap(true);
    subtitle_->setExtraLineSpacing(2);
    subtitle_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    column->addLayout(texts);

    auto* hint = new CardFrame({subtle, subtle, 0, 8}, this);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(12, 6, 12, 6);
    hintRow->setSpacing(8);
    keycap_ = new KeycapBadge({}, 12, false, hint);
    hintRow->addWidget(keycap_);
    hintRow->addWidget(new TextLabel(EllowmarchL10n::tr("hold to dictate", "gedrückt halten zum Diktieren"),
                                     HubFont::system(12, QFont::Medium), ThemeColor::of(Role::textSecondary), hint));
    // Holds the hint at the size its key cap and text ask for, so the card does not grow with the
    // column.
    hint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hint_ = hint;
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch();
}

void HistoryEmptyState::setContent(const QString& searchText, const QString& keycapText)
{
    if (searchText.isEmpty()) {
        title_->setText(EllowmarchL10n::tr("No dictations yet", "Noch keine Diktate vorhanden"));
        subtitle_->setText(EllowmarchL10n::tr(
            "As soon as you speak in any app (Notes, Mail, WhatsApp, Slack),\nyour complete dictation history will "
            "appear here.",
            "Sobald du in einer App (Notizen, Mail, WhatsApp, Slack) sprichst,\nerscheint dein vollständiger Verlauf "
            "hier."));
    } else {
        title_->setText(EllowmarchL10n::tr("No matching dictations", "Keine passenden Diktate gefunden"));
        subtitle_->setText(EllowmarchL10n::tr("Try searching for another term or clear the filter.",
                                              "Versuche es mit einem anderen Suchbegriff."));
    }
    keycap_->setKeyText(keycapText);
    hint_->setVisible(searchText.isEmpty());
}

QString HistoryEmptyState::title() const
{
    return title_->text();
}

QString HistoryEmptyState::subtitle() const
{
    return subtitle_->text();
}

bool HistoryEmptyState::isHintShown() const
{
    // Reads the flag that setContent set on the hint itself. isVisible() would also be false
    // whenever a parent is off screen, for instance while the list shows its cards.
    return !hint_->isHidden();
}

QString HistoryEmptyState::hintKeycap() const
{
    return keycap_->keyText();
}
