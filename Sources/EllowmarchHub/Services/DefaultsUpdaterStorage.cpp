#include "EllowmarchHub/Services/DefaultsUpdaterStorage.h"

#include "Base/UserDefaults.h"

std::optional<QDateTime> DefaultsUpdaterStorage::lastCheckTime() const
{
    // Seconds since 1970 in UTC.
    const std::optional<double> seconds = UserDefaults::standard().doubleValue(QString::fromLatin1(lastCheckKey));
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000), Qt::UTC);
}

void DefaultsUpdaterStorage::setLastCheckTime(const QDateTime& time)
{
    UserDefaults::standard().setDouble(QString::fromLatin1(lastCheckKey), double(time.toMSecsSinceEpoch()) / 1000);
}

QString DefaultsUpdaterStorage::skippedVersion() const
{
    return UserDefaults::standard().string(QString::fromLatin1(skippedVersionKey)).value_or(QString());
}

void DefaultsUpdaterStorage::setSkippedVersion(const QString& version)
{
    UserDefaults::standard().setString(QString::fromLatin1(skippedVersionKey), version);
}
