#pragma once

#include <QtGlobal>
#include <functional>

namespace ModelHub {

// Bytes of one download request over all its files, those found complete included.
struct Progress {
    qint64 completedBytes = 0;
    qint64 totalBytes = 0;

    // 0...1; 1 when there is nothing to download.
    double fraction() const
    {
        if (totalBytes <= 0)
            return 1.0;
        return qBound(0.0, double(completedBytes) / double(totalBytes), 1.0);
    }
};

// Called on the downloading thread, once at the start and whenever more bytes are in place.
using ProgressHandler = std::function<void(const Progress&)>;

} // namespace ModelHub
