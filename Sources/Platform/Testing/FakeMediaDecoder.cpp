/*
 * Plays back scripted decodings: a call notes its path, copies the scripted result and progress
 * steps under the mutex, then reports the steps and returns the samples or throws the error. The
 * setters and requests() take the same mutex, so a test can script and inspect while a decode runs
 * on another thread.
 */
#include "Platform/Testing/FakeMediaDecoder.h"

FakeMediaDecoder::FakeMediaDecoder()
{
    MediaDecoder::setShared(this);
}

FakeMediaDecoder::~FakeMediaDecoder()
{
    MediaDecoder::setShared(nullptr);
}

std::vector<float> FakeMediaDecoder::decode(const QString& path, int, const Progress& progress, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    requests_.append(path);
    const auto file = files_.value(
        path, MediaDecodingError(MediaDecodingError::Kind::unreadable, QStringLiteral("Invalid data found")));
    const std::vector<double> steps = progressSteps_;
    // Released before the callbacks, so a progress hook may call the setters or requests() without
    // deadlocking on the non-recursive mutex.
    lock.unlock();

    for (double step : steps) {
        if (stop.stop_requested())
            throw MediaDecodingError(MediaDecodingError::Kind::cancelled);
        if (progress)
            progress(step);
    }
    // Checked again after the last step, so a stop requested in the final callback, or with no
    // steps set, still wins over the file's samples or error.
    if (stop.stop_requested())
        throw MediaDecodingError(MediaDecodingError::Kind::cancelled);
    if (const auto* error = std::get_if<MediaDecodingError>(&file))
        throw *error;
    return std::get<std::vector<float>>(file);
}

void FakeMediaDecoder::setSamples(const QString& path, std::vector<float> samples)
{
    std::lock_guard lock(mutex_);
    files_.insert(path, std::move(samples));
}

void FakeMediaDecoder::setError(const QString& path, MediaDecodingError error)
{
    std::lock_guard lock(mutex_);
    files_.insert(path, std::move(error));
}

void FakeMediaDecoder::setProgressSteps(std::vector<double> steps)
{
    std::lock_guard lock(mutex_);
    progressSteps_ = std::move(steps);
}

QStringList FakeMediaDecoder::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}
