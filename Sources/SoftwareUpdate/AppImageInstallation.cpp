/*
 * Finds the AppImage behind the running process from its environment and swaps a new image in for
 * it. The order is createStagingFile, then writing by the caller, then install, then
 * relaunchAfterExit before the program quits. Staging in the image's own folder keeps both names
 * on one file system, which rename needs to replace the file atomically.
 */
#include "SoftwareUpdate/AppImageInstallation.h"

#include "SoftwareUpdate/UpdateError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SoftwareUpdate {

namespace {

// Reads errno, so call it straight after the failing system call.
[[noreturn]] void failInstall(const QString& what)
{
    throw UpdateError(UpdateError::Kind::installFailed,
                      what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

// Makes the rename itself survive a power loss. Failure is ignored because the new file is already
// in place by then.
void syncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

AppImageInstallation::AppImageInstallation(QString file) : file_(std::move(file)) {}

std::optional<AppImageInstallation> AppImageInstallation::current()
{
    return fromEnvironment(QProcessEnvironment::systemEnvironment(), QCoreApplication::applicationFilePath());
}

std::optional<AppImageInstallation> AppImageInstallation::fromEnvironment(const QProcessEnvironment& environment,
                                                                          const QString& executable)
{
    const QString image = environment.value(QStringLiteral("APPIMAGE"));
    const QString mountFolder = environment.value(QStringLiteral("APPDIR"));
    if (image.isEmpty() || mountFolder.isEmpty() || !QFileInfo(image).isAbsolute())
        return std::nullopt;
    const QString mount = QFileInfo(mountFolder).canonicalFilePath();
    const QString program = QFileInfo(executable).canonicalFilePath();
    // Without the added slash, /tmp/.mount_a would also match a program under /tmp/.mount_ab. An
    // empty mount would leave a bare slash, which fits every absolute path.
    if (mount.isEmpty() || !program.startsWith(mount + QLatin1Char('/')))
        return std::nullopt;
    // Resolving links makes the later rename replace the image itself and keep a link to it
    // intact.
    const QFileInfo imageFile(QFileInfo(image).canonicalFilePath());
    if (!imageFile.exists() || !imageFile.isFile())
        return std::nullopt;
    return AppImageInstallation(imageFile.filePath());
}

QString AppImageInstallation::stagingPrefix() const
{
    const QFileInfo info(file_);
    return QStringLiteral(".") + info.fileName() + QStringLiteral(".update-");
}

std::unique_ptr<QTemporaryFile> AppImageInstallation::createStagingFile() const
{
    QDir folder = QFileInfo(file_).absoluteDir();
    for (const QString& leftover : folder.entryList({stagingPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        folder.remove(leftover);
    auto staged = std::make_unique<QTemporaryFile>(folder.filePath(stagingPrefix() + QStringLiteral("XXXXXX")));
    if (!staged->open()) {
        throw UpdateError(UpdateError::Kind::installFailed,
                          QStringLiteral("cannot write in %1: %2").arg(folder.path(), staged->errorString()));
    }
    return staged;
}

void AppImageInstallation::install(QTemporaryFile& staged) const
{
    struct stat installed {};
    if (::stat(QFile::encodeName(file_).constData(), &installed) != 0)
        failInstall(file_);
    // Mode and data are settled before the rename, so a crash cannot leave the installed name on a
    // half-written or non-executable file.
    if (!staged.flush() || ::fchmod(staged.handle(), installed.st_mode & 07777) != 0 || ::fsync(staged.handle()) != 0)
        failInstall(staged.fileName());
    if (::rename(QFile::encodeName(staged.fileName()).constData(), QFile::encodeName(file_).constData()) != 0)
        failInstall(file_);
    // Up to here the temporary file still deletes itself when an earlier step throws.
    staged.setAutoRemove(false);
    syncFolder(QFileInfo(file_).absolutePath());
}

void AppImageInstallation::relaunchAfterExit(qint64 processId) const
{
    // The shell receives the id and the path as arguments, never as part of its script.
    static const QString waitThenStart =
        QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"");
    // The argument after the script becomes $0, so the id is $1 and the path $2. kill -0 sends no
    // signal and just tests whether the process exists.
    QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), waitThenStart, QStringLiteral("sh"),
                                                        QString::number(processId), file_});
}

} // namespace SoftwareUpdate
