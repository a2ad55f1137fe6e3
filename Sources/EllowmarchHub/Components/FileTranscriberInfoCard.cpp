/*
 * Builds a card from a symbol and a column of two wrapping texts, and leaves the sizes to the
 * layouts.
 */
#include "EllowmarchHub/Components/FileTranscriberInfoCard.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

// The three children start without a parent; they pass to the card once its layout holds them.
FileTranscriberInfoCard::FileTranscriberInfoCard(const QString& icon, const QString& title, const QString& subtitle,
                                                 QWidget* parent)
    : CardFrame({.borderWidth = 0.75, .radius = 10}, parent),
      symbol_(new SymbolLabel(icon, 16, ThemeColor::of(Role::primaryAccent))),
      title_(new TextLabel(title, HubFont::system(13, QFont::DemiBold), ThemeColor::of(Role::textPrimary))),
      subtitle_(new TextLabel(subtitle, HubFont::system(11.5), ThemeColor::of(Role::textSecondary)))
{
    symbol_->setFrameSize({24, 24});
    title_->setWordWrap(true);
    subtitle_->setWordWrap(true);
    subtitle_->setExtraLineSpacing(2);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // A card stretched to the height of its neighbour keeps its texts at the top.
    texts->addStretch(1);
    // Built on the card itself, this layout adopts the symbol, and the two labels when the text
    // column joins it.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    // The stretch gives the texts the width that the symbol leaves, which is where they wrap.
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}
