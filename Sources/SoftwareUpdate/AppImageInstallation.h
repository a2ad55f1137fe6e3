#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

class QTemporaryFile;

namespace SoftwareUpdate {

// The AppImage file the running program was started from: what an update replaces. An
// update is written beside it under a hidden name, checked there, and then takes the old
// file's place in one rename, so the file is always either the old or the new program.
class AppImageInstallation {
public:
    // The AppImage of this process, when it runs from one.
    static std::optional<AppImageInstallation> current();
    // The file the AppImage runtime names in APPIMAGE, resolved through links, when the
    // executable lies inside the image's mount folder APPDIR: a program started from
    // another AppImage's terminal inherits that one's variables and must not replace it.
    static std::optional<AppImageInstallation> fromEnvironment(const QProcessEnvironment& environment,
                                                               const QString& executable);

    // An existing regular file, named by its absolute path.
    explicit AppImageInstallation(QString file);

    const QString& file() const { return file_; }

    // A new, empty file beside the installed one that only the user can read, removed
    // again when it is destroyed before install() took it. Leftovers of earlier updates
    // are removed first. UpdateError installFailed when the folder is not writable.
    std::unique_ptr<QTemporaryFile> createStagingFile() const;
    // Gives the staged file the installed file's permissions and renames it over the
    // installed one. UpdateError installFailed when that fails; the old file then stays.
    void install(QTemporaryFile& staged) const;
    // Starts the installed file again once the process with this id has ended.
    void relaunchAfterExit(qint64 processId) const;

private:
    QString stagingPrefix() const;

    QString file_;
};

} // namespace SoftwareUpdate
