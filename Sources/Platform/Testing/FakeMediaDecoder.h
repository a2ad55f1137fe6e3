#pragma once

#include "Platform/MediaDecoder.h"

#include <QHash>
#include <mutex>
#include <variant>

// Files the test describes by path: their samples or the error that decoding them gives.
// A path the test did not describe is unreadable. Installs itself as the shared decoder for
// its lifetime.
class FakeMediaDecoder final : public MediaDecoder {
public:
    FakeMediaDecoder();
    ~FakeMediaDecoder() override;

    std::vector<float> decode(const QString& path, int sampleRate, const Progress& progress,
                              std::stop_token stop) override;

    void setSamples(const QString& path, std::vector<float> samples);
    void setError(const QString& path, MediaDecodingError error);
    // Shares of the file reported, in order, before a decoding ends.
    void setProgressSteps(std::vector<double> steps);
    // The paths asked for, in order.
    QStringList requests() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, std::variant<std::vector<float>, MediaDecodingError>> files_;
    std::vector<double> progressSteps_;
    QStringList requests_;
};
