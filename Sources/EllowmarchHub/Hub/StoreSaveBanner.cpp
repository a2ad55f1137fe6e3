/*
 * Turns the shared save status into a card for one store that shows or hides itself. The headline
 * is set once, while the explanation is built anew from each failure. A change signal names no
 * store to the slot, so the banner asks for its own store's failure each time.
 */
#include "EllowmarchHub/Hub/StoreSaveBanner.h"

#include "EllowmarchHub/Kit/TextLabel.h"
#include "SystemIntegration/EllowmarchL10n.h"

namespace L10n = EllowmarchL10n;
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
    : WarningBanner(StoreSaveStatus::headline(store), {}, parent), store_(store)
{
    // Queued: a store reports while it holds its own lock.
    connect(&StoreSaveStatus::shared(), &StoreSaveStatus::changed, this, &StoreSaveBanner::refresh,
            Qt::QueuedConnection);
    // A failure may already stand when the banner is made, and no signal would repeat it.
    refresh();
}

void StoreSaveBanner::refresh()
{
    const std::optional<QString> failure = StoreSaveStatus::shared().failure(store_);
    // Without a failure the old text stays in place, unseen because the card is hidden below.
    if (failure)
        explanation().setText(*failure + QStringLiteral(". ") + consequence(store_));
    // Reads the banner's own flag, which a closed parent window does not change. If one failure
    // follows another, the text changes but shownChanged is not emitted.
    const bool wasShown = !isHidden();
    setVisible(failure.has_value());
    if (wasShown != failure.has_value())
        emit shownChanged();
}
