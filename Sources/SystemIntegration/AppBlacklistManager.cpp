/*
 * Decides whether dictation is refused for an application identifier and keeps the list of refused
 * ones in the settings. The constructor loads the stored list, or the built-in one, into a set.
 * Queries read that set alone, while changes go to the set first and then, as a complete list, to
 * the settings. One mutex guards the set and is released before the settings are written. Letter
 * case and surrounding spaces of an entry count for storing and removing, but not for matching.
 */
#include "SystemIntegration/AppBlacklistManager.h"

#include "Base/Logger.h"
#include "Base/SharedInstance.h"
#include "Base/Text.h"
#include "Base/UserDefaults.h"
#include "Platform/DesktopEntry.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// The same password managers and the desktops' own keyrings as they appear on Linux, by
// the identifier the workspace resolves for their windows: an application id, a desktop
// file or a window class.
const QStringList builtInEntries{
    QStringLiteral("com.agilebits.onepassword"),
    QStringLiteral("com.1password.1password"),
    QStringLiteral("com.bitwarden.desktop"),
    QStringLiteral("com.apple.keychainaccess"),
    QStringLiteral("KeePassXC"),
    QStringLiteral("org.keepassxc.KeePassXC"),
    QStringLiteral("1Password"),
    QStringLiteral("Bitwarden"),
    QStringLiteral("org.gnome.seahorse.Application"),
    QStringLiteral("kwalletmanager5"),
    QStringLiteral("org.kde.kwalletmanager5"),
};

const Logger& logger()
{
    static const Logger log(QStringLiteral("AppBlacklist"));
    return log;
}

// The entry equals the identifier or is one of its reverse-domain ancestors.
bool blocks(const QString& entry, const QString& lowercasedIdentifier)
{
    // Entries are stored as added, so they are normalized at each comparison; the identifier must
    // arrive in lower case already.
    const QString normalized = Text::trimmed(Text::lowercased(entry));
    // Without this check a blank entry would be a prefix of every identifier and could block one
    // that begins with a dot.
    if (normalized.isEmpty())
        return false;
    // Equality is tested first, so an identifier that merely starts with the entry is longer and
    // at() stays in range. For "com.example" (11 characters), index 11 of "com.example.editor" is
    // a dot and matches, while in "com.examples" it is an "s".
    return lowercasedIdentifier == normalized
           || (lowercasedIdentifier.startsWith(normalized)
               && lowercasedIdentifier.at(normalized.size()) == QLatin1Char('.'));
}

} // namespace

AppBlacklistManager::AppBlacklistManager(UserDefaults& defaults) : defaults_(defaults)
{
    // The built-in entries are only a fallback here and reach the settings with the first add or
    // remove. A stored empty list counts as a list and does not bring them back.
    const QStringList stored = defaults.stringList(SettingsKeys::appBlacklist).value_or(builtInEntries);
    cachedList_ = QSet<QString>(stored.begin(), stored.end());
}

AppBlacklistManager& AppBlacklistManager::shared()
{
    return SharedInstance<AppBlacklistManager>::getOrMake(
        [] { return new AppBlacklistManager(UserDefaults::standard()); });
}

void AppBlacklistManager::setShared(AppBlacklistManager* manager)
{
    SharedInstance<AppBlacklistManager>::install(manager);
}

bool AppBlacklistManager::isBlacklisted(const std::optional<QString>& bundleIdentifier) const
{
    if (!bundleIdentifier)
        return false;
    const QString identifier = Text::lowercased(*bundleIdentifier);
    if (identifier.isEmpty())
        return false;
    QMutexLocker lock(&mutex_);
    for (const QString& entry : cachedList_) {
        if (blocks(entry, identifier)) {
            logger().info(QStringLiteral("Diktat unterdrückt für geblacklistete App: %1"), {identifier});
            return true;
        }
    }
    return false;
}

QStringList AppBlacklistManager::allBlacklistedApps() const
{
    QMutexLocker lock(&mutex_);
    // The copy is made under the lock because the set may change on another thread; a set has no
    // order, hence the sort.
    QStringList entries(cachedList_.begin(), cachedList_.end());
    // UTF-8 byte order is the order of Unicode scalar values; UTF-16 order is not.
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return entries;
}

void AppBlacklistManager::add(const QString& bundleIdentifier)
{
    QStringList snapshot;
    {
        QMutexLocker lock(&mutex_);
        cachedList_.insert(bundleIdentifier);
        // The snapshot belongs to the same locked step as the insertion, so it contains the new
        // entry and persist needs no lock.
        snapshot = QStringList(cachedList_.begin(), cachedList_.end());
    }
    persist(snapshot);
    logger().info(QStringLiteral("App zur Blacklist hinzugefügt: %1"), {bundleIdentifier});
}

std::optional<AppBlacklistManager::AddedApplication> AppBlacklistManager::addFrom(const QUrl& applicationUrl)
{
    if (!applicationUrl.isLocalFile())
        return std::nullopt;
    const QString path = applicationUrl.toLocalFile();
    const auto entry = DesktopEntry::read(path);
    if (!entry || entry->id.isEmpty())
        return std::nullopt;
    // The name falls back from the localized one to the plain one to the file name without its
    // last suffix. It is only returned, while the list keeps the id alone.
    const QString name = entry->localizedName.value_or(entry->name.value_or(QFileInfo(path).completeBaseName()));
    add(entry->id);
    return AddedApplication{entry->id, name};
}

void AppBlacklistManager::remove(const QString& bundleIdentifier)
{
    QStringList snapshot;
    {
        QMutexLocker lock(&mutex_);
        // Removal needs the exact stored spelling. An identifier blocked through an ancestor stays
        // blocked until that ancestor's entry is removed.
        cachedList_.remove(bundleIdentifier);
        snapshot = QStringList(cachedList_.begin(), cachedList_.end());
    }
    persist(snapshot);
    logger().info(QStringLiteral("App von Blacklist entfernt: %1"), {bundleIdentifier});
}

void AppBlacklistManager::persist(const QStringList& entries)
{
    defaults_.setStringList(SettingsKeys::appBlacklist, entries);
}
