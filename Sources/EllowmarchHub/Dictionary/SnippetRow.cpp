/*
 * Builds a row showing one snippet and turns a click on its delete button into a signal carrying
 * the snippet's id; the row removes nothing itself.
 */
#include "EllowmarchHub/Dictionary/SnippetRow.h"

#include "EllowmarchHub/Kit/RowDeleteLook.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>

using Role = EllowmarchTheme::Role;

namespace {

CardFrame::Look filled(ThemeColor fill, double radius)
{
    return {fill, fill, 0, radius};
}

} // namespace

SnippetRow::SnippetRow(const Snippet& snippet, QWidget* parent)
    : CardFrame(filled(ThemeColor::of(Role::surfaceSubtle), 8), parent), id_(snippet.id)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);

    auto* badge = new CardFrame(filled(ThemeColor::of(Role::subtleBadgeBackground), 6), this);
    // Keeps the badge as large as its phrase needs, so spare width goes to the expansion.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 4, 8, 4);
    trigger_ = new TextLabel(snippet.triggerPhrase, HubFont::system(12, QFont::Bold, HubFont::Design::monospaced),
                             ThemeColor::of(Role::textPrimary), badge);
    badgeLayout->addWidget(trigger_);
    row->addWidget(badge);

    row->addWidget(new SymbolLabel("arrow.right", 9, ThemeColor::of(Role::textSecondary, 0.4), this));

    expansion_ = new TextLabel(snippet.expansionText, HubFont::system(12.5), ThemeColor::of(Role::textPrimary), this);
    expansion_->setWordWrap(true);
    expansion_->setMaximumLineCount(2);
    // Only the expansion has a stretch factor, so it takes the remaining width and pushes the
    // delete button to the edge.
    row->addWidget(expansion_, 1);

    deleteButton_ = new SymbolButton({}, RowDeleteLook::make(), this);
    row->addWidget(deleteButton_);
    // The id tells snippets apart even when their texts are equal, and the copy outlives the
    // constructor's argument.
    connect(deleteButton_, &SymbolButton::clicked, this, [this] { emit deleteRequested(id_); });
}
