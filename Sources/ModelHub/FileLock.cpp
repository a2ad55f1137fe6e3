/*
 * Takes an flock by polling, so that a waiting thread can still be cancelled. The descriptor
 * opened by the first lock() call is reused by later ones, and closing it in the destructor
 * releases the lock.
 */
#include "ModelHub/FileLock.h"

#include "ModelHub/Cancellation.h"
#include "ModelHub/HubError.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ModelHub {

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool FileLock::lock(const Cancellation* cancellation)
{
    if (descriptor_ < 0) {
        const bool isFolder = QFileInfo(path_).isDir();
        if (!isFolder)
            QDir().mkpath(QFileInfo(path_).path());
        const QByteArray name = QFile::encodeName(path_);
        // A folder can only be opened for reading, which is enough for flock. O_CLOEXEC keeps
        // child processes from inheriting the descriptor and holding the lock on.
        descriptor_ = isFolder ? ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor_ < 0) {
            throw HubError(HubError::Kind::fileSystem, QStringLiteral("Could not open the lock %1.").arg(path_),
                           {.path = path_, .reason = qt_error_string(errno)});
        }
    }
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        if (cancellation && cancellation->isCancelled())
            return false;
        QThread::msleep(100);
    }
    return true;
}

} // namespace ModelHub
