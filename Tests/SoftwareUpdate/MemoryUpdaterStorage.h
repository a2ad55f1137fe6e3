/*
 * Keeps the last check time and the skipped version only as long as the object lives; until they
 * are set, the time is std::nullopt and the version an empty string.
 */
#pragma once

#include "SoftwareUpdate/UpdaterStorage.h"

// The updater's saved state, in memory.
class MemoryUpdaterStorage final : public SoftwareUpdate::UpdaterStorage {
public:
    std::optional<QDateTime> lastCheckTime() const override { return lastCheckTime_; }
    void setLastCheckTime(const QDateTime& time) override { lastCheckTime_ = time; }
    QString skippedVersion() const override { return skippedVersion_; }
    void setSkippedVersion(const QString& version) override { skippedVersion_ = version; }

private:
    std::optional<QDateTime> lastCheckTime_;
    QString skippedVersion_;
};
