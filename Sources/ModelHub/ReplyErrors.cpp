/*
 * Translates a finished, failed reply, or a request the client gave up itself, into one HubError
 * with a sentence and its separate parts. errorFor tries the most specific evidence first and
 * returns at the first match, so the order of its tests decides the kind. The functions return the
 * error and leave the throwing to the caller.
 */
#include "ModelHub/ReplyErrors.h"

#include "NetworkLimits/ReplyWatchdog.h"

#include <optional>

namespace ModelHub::ReplyErrors {

namespace {

// What a server says of itself is shown only in part.
constexpr qsizetype shownServerText = 200;

// Leaves path empty, since no local file is involved in a failed request. Reason and address stay
// empty where the kind and the subject already say everything.
HubError::Detail detailOf(const RequestSubject& subject, int status, QString reason = {}, QString address = {})
{
    return {.subject = subject, .address = std::move(address), .reason = std::move(reason), .httpStatus = status};
}

HubError repositoryNotFound(const RequestSubject& subject, int status)
{
    return HubError(HubError::Kind::repositoryNotFound,
                    QStringLiteral("The model repository “%1” does not exist on the model hub or is private.")
                        .arg(subject.repository),
                    detailOf(subject, status));
}

// The three texts go into one arg() call, which replaces all places in a single pass; a file name
// that contains "%2" is therefore left as it is.
HubError entryNotFound(const RequestSubject& subject, int status)
{
    return HubError(HubError::Kind::entryNotFound,
                    QStringLiteral("The file “%1” is not in the model repository “%2” at revision “%3”.")
                        .arg(subject.file, subject.repository, subject.revision),
                    detailOf(subject, status));
}

// Qt ends a redirect it does not follow with an error on the redirecting answer itself.
std::optional<HubError> redirectError(QNetworkReply& reply, const RequestSubject& subject, int status)
{
    // Tested before the refused redirects because the answer may have a 3xx status here too, while
    // the cause is the number of hops and not the address.
    if (reply.error() == QNetworkReply::TooManyRedirectsError) {
        return HubError(HubError::Kind::redirectLoop,
                        QStringLiteral("The model hub kept sending the request on to other addresses (%1).")
                            .arg(reply.errorString()),
                        detailOf(subject, status, reply.errorString()));
    }
    // ProtocolUnknownError is also used outside redirects, so it counts as a refused one only
    // together with a 3xx status: with 302 it does, with status 0 it falls through to the later
    // cases of errorFor.
    const bool refused = reply.error() == QNetworkReply::InsecureRedirectError
                         || (status >= 300 && status < 400 && reply.error() == QNetworkReply::ProtocolUnknownError);
    if (!refused)
        return std::nullopt;
    // The header is quoted as the server sent it, so a relative target stays relative; it is cut
    // to its first 200 UTF-16 units.
    const QString target = QString::fromUtf8(reply.rawHeader("Location")).left(shownServerText);
    return HubError(
        HubError::Kind::redirectRefused,
        QStringLiteral("The model hub sent the request on to “%1”, an address that is not followed.").arg(target),
        detailOf(subject, status, reply.errorString(), target));
}

// The request, as the subject of a sentence.
QString what(const RequestSubject& subject)
{
    // An empty file name marks a request for the listing; errorFor relies on the same convention
    // for status 404.
    if (subject.file.isEmpty())
        return QStringLiteral("The listing of the model repository “%1”").arg(subject.repository);
    return QStringLiteral("The download of %1").arg(subject.file);
}

} // namespace

// Expects a reply that has failed: one without any error would fall through to the last case and
// be reported as broken off.
HubError errorFor(QNetworkReply& reply, const RequestSubject& subject)
{
    // Without an HTTP answer the attribute is an invalid QVariant, which converts to 0.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray code = reply.rawHeader("X-Error-Code");
    if (code == "RepoNotFound")
        return repositoryNotFound(subject, status);
    if (code == "RevisionNotFound") {
        return HubError(
            HubError::Kind::revisionNotFound,
            QStringLiteral("The model repository “%1” has no revision “%2”.").arg(subject.repository, subject.revision),
            detailOf(subject, status));
    }
    if (code == "EntryNotFound")
        return entryNotFound(subject, status);
    if (code == "GatedRepo") {
        return HubError(HubError::Kind::gatedRepository,
                        QStringLiteral("The model repository “%1” is gated: its owners must grant access before "
                                       "it can be downloaded.")
                            .arg(subject.repository),
                        detailOf(subject, status));
    }
    // Comes after the code header, so that a 401 with "GatedRepo" keeps its own kind. A 401
    // without a known code is told as a missing or private repository, which the message words as
    // one case.
    if (status == 401)
        return repositoryNotFound(subject, status);
    // Only a request for a file can blame the file. A 404 for a listing without a known code goes
    // on to the general HTTP status case below.
    if (status == 404 && !subject.file.isEmpty())
        return entryNotFound(subject, status);
    if (std::optional<HubError> redirect = redirectError(reply, subject, status))
        return *redirect;
    // Must stay ahead of the UnknownContentError test: Qt also uses that error for 4xx statuses it
    // has no own code for, such as 429, which would otherwise be reported as a failed
    // decompression.
    if (status >= 400) {
        QString message = QStringLiteral("The model hub answered with HTTP status %1").arg(status);
        const QString detail = QString::fromUtf8(reply.rawHeader("X-Error-Message")).left(shownServerText);
        // The server's words are filled in separately and then appended, so a "%" in them is not
        // taken for a place to fill.
        message += detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1").arg(detail);
        return HubError(HubError::Kind::httpStatus, message, detailOf(subject, status, detail));
    }
    if (reply.error() == QNetworkReply::UnknownContentError) {
        return HubError(HubError::Kind::decompressionFailed,
                        QStringLiteral("The model hub sent a compressed answer that could not be unpacked safely (%1).")
                            .arg(reply.errorString()),
                        detailOf(subject, status, reply.errorString()));
    }
    // Status 0 means no answer began. With a status such as 200 the headers had arrived, and the
    // transfer failed after them.
    const QString message = status == 0 ? QStringLiteral("The model hub could not be reached (%1).")
                                        : QStringLiteral("The model hub's answer broke off (%1).");
    return HubError(HubError::Kind::network, message.arg(reply.errorString()),
                    detailOf(subject, status, reply.errorString()));
}

// The httpStatus of the detail stays 0 even if an answer had begun, and the address holds only the
// host.
HubError timedOut(const RequestSubject& subject, const NetworkLimits::ReplyWatchdog& watchdog)
{
    return HubError(HubError::Kind::timedOut,
                    QStringLiteral("%1 was given up: %2.").arg(what(subject), watchdog.description()),
                    {.subject = subject, .address = watchdog.host(), .reason = watchdog.description()});
}

HubError tooLarge(const RequestSubject& subject, qint64 maximumBytes)
{
    // Shifting by 20 divides by 1,048,576 and rounds down: 16,777,216 bytes are shown as 16 MB, a
    // limit below 1,048,576 as 0 MB.
    const QString reason = QStringLiteral("the answer is larger than %1 MB").arg(maximumBytes >> 20);
    return HubError(HubError::Kind::invalidResponse, QStringLiteral("%1 was given up: %2.").arg(what(subject), reason),
                    {.subject = subject, .reason = reason});
}

} // namespace ModelHub::ReplyErrors
