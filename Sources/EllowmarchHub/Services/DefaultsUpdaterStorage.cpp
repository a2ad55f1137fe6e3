/*
 * Keeps the updater's last check time and skipped version in the standard settings, going to them
 * at every call and holding no copy.
 */
#include "EllowmarchHub/Services/DefaultsUpdaterStorage.h"

#include "Base/UserDefaults.h"
#include "SystemIntegration/SettingsKeys.h"

std::optional<QDateTime> DefaultsUpdaterStorage::lastCheckTime() const
{
    // Seconds since 1970 in UTC.
    const std::optional<double> seconds = UserDefaults::standard().doubleValue(SettingsKeys::updateLastCheck);
    if (!seconds)
        return std::nullopt;
    // A stored 1.5 becomes 1500 ms; fractions of a millisecond are cut off.
    return QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000), Qt::UTC);
}

void DefaultsUpdaterStorage::setLastCheckTime(const QDateTime& time)
{
    UserDefaults::standard().setDouble(SettingsKeys::updateLastCheck, double(time.toMSecsSinceEpoch()) / 1000);
}

QString DefaultsUpdaterStorage::skippedVersion() const
{
    // A version never stored reads as a null string, which isEmpty() treats like an empty one.
    return UserDefaults::standard().string(SettingsKeys::updateSkippedVersion).value_or(QString());
}

void DefaultsUpdaterStorage::setSkippedVersion(const QString& version)
{
    UserDefaults::standard().setString(SettingsKeys::updateSkippedVersion, version);
}
