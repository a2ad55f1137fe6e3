#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace SoftwareUpdate {

// What an updater keeps between runs of the program. Called on the updater's thread.
class UpdaterStorage {
public:
    virtual ~UpdaterStorage() = default;

    virtual std::optional<QDateTime> lastCheckTime() const = 0;
    virtual void setLastCheckTime(const QDateTime& time) = 0;
    // The version the user chose to skip; automatic checks do not offer it again.
    virtual QString skippedVersion() const = 0;
    virtual void setSkippedVersion(const QString& version) = 0;
};

} // namespace SoftwareUpdate
