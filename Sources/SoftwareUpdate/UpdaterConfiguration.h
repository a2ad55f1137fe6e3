#pragma once

#include "NetworkLimits/TimeLimits.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace SoftwareUpdate {

// The settings an updater reads: where the feed is, the key that signs the archives, the
// running version and the schedule of the automatic checks.
struct UpdaterConfiguration {
    QUrl feedUrl;
    // Base64 of the 32-byte Ed25519 public key.
    QString publicKey;
    // Compared with the feed's machine versions, and shown when the program is up to date.
    QString runningVersion;
    bool automaticChecks = true;
    std::chrono::seconds checkInterval{86'400};
    // For the feed and the archive alike.
    NetworkLimits::TimeLimits limits{};
};

} // namespace SoftwareUpdate
