/*
 * Bundles what a caller may set for one download; a default-constructed value is valid.
 */
#pragma once

#include "ModelHub/Cancellation.h"
#include "ModelHub/Progress.h"

#include <memory>

namespace ModelHub {

struct DownloadOptions {
    ProgressHandler progress;                   // optional
    std::shared_ptr<Cancellation> cancellation; // optional
    int maximumConcurrentDownloads = 8;
};

} // namespace ModelHub
