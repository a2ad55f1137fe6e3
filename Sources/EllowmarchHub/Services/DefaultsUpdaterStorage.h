#pragma once

#include "SoftwareUpdate/UpdaterStorage.h"

// The updater's state in the standard settings, beside the program's own.
class DefaultsUpdaterStorage final : public SoftwareUpdate::UpdaterStorage {
public:
    std::optional<QDateTime> lastCheckTime() const override;
    void setLastCheckTime(const QDateTime& time) override;
    QString skippedVersion() const override;
    void setSkippedVersion(const QString& version) override;
};
