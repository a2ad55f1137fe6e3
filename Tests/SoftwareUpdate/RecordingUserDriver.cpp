/*
 * Turns the updater's calls into lines in shown, except for download progress, which only serves
 * to trigger a cancel. Replies are given inside the call itself, so the updater may already go on
 * to its next step before showUpdateFound or showInstalled returns.
 */
#include "RecordingUserDriver.h"

using namespace SoftwareUpdate;

namespace {

// The enum's value is the index, so the names must follow the order of UpdateError::Kind, and a
// new kind needs its name at the same place.
QString kindName(UpdateError::Kind kind)
{
    static const char* const names[] = {"configuration",  "feedUnavailable", "feedMalformed",    "insecureLink",
                                        "downloadFailed", "sizeMismatch",    "signatureMissing", "signatureInvalid",
                                        "downgrade",      "installFailed"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

} // namespace

void RecordingUserDriver::showCheckingForUpdates(std::function<void()>)
{
    shown.append(QStringLiteral("checking"));
}

void RecordingUserDriver::showUpToDate(const QString& runningVersion)
{
    shown.append(QStringLiteral("up to date ") + runningVersion);
}

void RecordingUserDriver::showUpdateFound(const AppcastItem& update, const QString&, std::function<void(Choice)> reply)
{
    shown.append(QStringLiteral("found ") + update.version);
    // Stored before the reply, because the reply may lead straight to further calls on this
    // driver.
    offered = update;
    reply(choice);
}

void RecordingUserDriver::showDownloadStarted(const AppcastItem& update, std::function<void()> cancel)
{
    shown.append(QStringLiteral("downloading ") + update.version);
    cancelDownload_ = std::move(cancel);
}

void RecordingUserDriver::showDownloadProgress(qint64, qint64)
{
    // exchange empties the stored function before calling it, so further progress reports don't
    // cancel the same download twice.
    if (cancelDownload && cancelDownload_)
        std::exchange(cancelDownload_, nullptr)();
}

void RecordingUserDriver::dismissProgress()
{
    shown.append(QStringLiteral("dismissed"));
}

void RecordingUserDriver::showError(const UpdateError& shownError)
{
    shown.append(QStringLiteral("error ") + kindName(shownError.kind()));
    error = shownError;
}

void RecordingUserDriver::showInstalled(const AppcastItem& update, std::function<void(bool)> reply)
{
    shown.append(QStringLiteral("installed ") + update.version);
    reply(restartNow);
}
