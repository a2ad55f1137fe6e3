#include "EllowmarchHub/Hub/StoreSaveBanner.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace L10n = EllowmarchL10n;
using Role = EllowmarchTheme::Role;
using Store = StoreSaveStatus::Store;

namespace {
QString consequence(Store store)
{
    return store == Store::history
               ? L10n::tr(QStringLiteral("Until it can be saved, new dictations are kept only while Ellowmarch runs."),
                          QStringLiteral("Bis das Speichern gelingt, bleiben neue Diktate nur erhalten, solange "
                                         "Ellowmarch läuft."))
               : L10n::tr(QStringLiteral("Until they can be saved, changes are kept only while Ellowmarch runs."),
                          QStringLiteral("Bis das Speichern gelingt, bleiben Änderungen nur erhalten, solange "
                                         "Ellowmarch läuft."));
}
} // namespace

StoreSaveBanner::StoreSaveBanner(Store store, QWidget* parent)
    : CardFrame({.fill = ThemeColor::of(SystemColor::orange, 0.12),
                 .border = ThemeColor::of(SystemColor::orange, 0.3),
                 .borderWidth = 1,
                 .radius = 10},
                parent),
      store_(store),
      explanation_(new TextLabel({}, HubFont::system(11), ThemeColor::of(Role::textSecondary)))
{
    auto* title = new TextLabel(StoreSaveStatus::headline(store), HubFont::system(13, QFont::Bold),
                                ThemeColor::of(Role::textPrimary));
    explanation_->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(explanation_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16, ThemeColor::of(SystemColor::orange)));
    row->addLayout(texts, 1);

    // Queued: a store reports while it holds its own lock.
    connect(&StoreSaveStatus::shared(), &StoreSaveStatus::changed, this, &StoreSaveBanner::refresh,
            Qt::QueuedConnection);
    refresh();
}

void StoreSaveBanner::refresh()
{
    const std::optional<QString> failure = StoreSaveStatus::shared().failure(store_);
    if (failure)
        explanation_->setText(*failure + QStringLiteral(". ") + consequence(store_));
    const bool wasShown = !isHidden();
    setVisible(failure.has_value());
    if (wasShown != failure.has_value())
        emit shownChanged();
}
