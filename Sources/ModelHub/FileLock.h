#pragma once

#include <QString>

namespace ModelHub {

class Cancellation;

// An advisory lock (flock) on a file or a folder, the kind the other hub clients take on
// their cache locks, so that two writers never fill one staging file. Held until destroyed.
class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits until the lock is ours, creating a missing lock file and its folder. Returns
    // false when cancelled first; fails with HubError::Kind::fileSystem when the path
    // cannot be opened.
    bool lock(const Cancellation* cancellation);

private:
    QString path_;
    int descriptor_ = -1;
};

} // namespace ModelHub
