/*
 * Keeps, per store, the reason of the last failed save and whether it has been told. Saving
 * threads report here and readers ask here, under one mutex; changed() goes out only when a report
 * alters the failure.
 */
#include "EllowmarchHub/Services/StoreSaveStatus.h"

#include "Base/SharedInstance.h"
#include "SystemIntegration/EllowmarchL10n.h"

StoreSaveStatus& StoreSaveStatus::shared()
{
    return SharedInstance<StoreSaveStatus>::getOrMake([] { return new StoreSaveStatus; });
}

void StoreSaveStatus::setShared(StoreSaveStatus* status)
{
    SharedInstance<StoreSaveStatus>::install(status);
}

void StoreSaveStatus::saveSucceeded(Store store)
{
    {
        std::lock_guard lock(mutex_);
        State& current = state(store);
        if (!current.failure)
            return;
        // Clears told along with the reason, so the next failure can be told again.
        current = {};
    }
    emit changed();
}

void StoreSaveStatus::saveFailed(Store store, const QString& reason)
{
    {
        std::lock_guard lock(mutex_);
        State& current = state(store);
        // A repeated identical reason emits nothing. A different reason is announced, but told
        // stays set, so takeUntoldFailure remains silent.
        if (current.failure == reason)
            return;
        current.failure = reason;
    }
    // Emitted after the lock is released: a directly connected receiver may call failure(), which
    // takes the same non-recursive mutex.
    emit changed();
}

std::optional<QString> StoreSaveStatus::failure(Store store) const
{
    std::lock_guard lock(mutex_);
    return state(store).failure;
}

std::optional<QString> StoreSaveStatus::takeUntoldFailure(Store store)
{
    std::lock_guard lock(mutex_);
    State& current = state(store);
    if (!current.failure || current.told)
        return std::nullopt;
    current.told = true;
    return current.failure;
}

QString StoreSaveStatus::headline(Store store)
{
    return store == Store::history ? EllowmarchL10n::tr(QStringLiteral("History cannot be saved"),
                                                        QStringLiteral("Verlauf kann nicht gespeichert werden"))
                                   : EllowmarchL10n::tr(QStringLiteral("Snippets cannot be saved"),
                                                        QStringLiteral("Snippets können nicht gespeichert werden"));
}
