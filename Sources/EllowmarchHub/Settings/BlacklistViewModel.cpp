/*
 * Passes edits of the blocklist on to the store and then reads the whole list back, so the copy
 * shows what the store really kept.
 */
#include "EllowmarchHub/Settings/BlacklistViewModel.h"

#include "SystemIntegration/AppBlacklistManager.h"

BlacklistViewModel::BlacklistViewModel(AppBlacklistManager& store, QObject* parent)
    : QObject(parent), store_(store), blacklistedApps_(store.allBlacklistedApps())
{
}

void BlacklistViewModel::setNewAppBundle(const QString& text)
{
    // Unchanged text gives no signal, which ends the exchange between field and view model.
    if (newAppBundle_ == text)
        return;
    newAppBundle_ = text;
    emit newAppBundleChanged();
}

void BlacklistViewModel::add()
{
    const QString trimmed = newAppBundle_.trimmed();
    if (trimmed.isEmpty())
        return;
    store_.add(trimmed);
    reload();
    // Goes through the setter so that its signal empties the field too.
    setNewAppBundle({});
}

void BlacklistViewModel::addApp(const QUrl& desktopFile)
{
    if (!desktopFile.isEmpty())
        store_.addFrom(desktopFile);
    reload();
}

void BlacklistViewModel::remove(const QString& bundleIdentifier)
{
    store_.remove(bundleIdentifier);
    reload();
}

void BlacklistViewModel::reload()
{
    blacklistedApps_ = store_.allBlacklistedApps();
    emit blacklistedAppsChanged();
}
