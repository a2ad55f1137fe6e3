#include "ModelHub/ReplyErrors.h"

namespace ModelHub::ReplyErrors {

namespace {

HubError repositoryNotFound(const RequestSubject& subject, int status)
{
    return HubError(HubError::Kind::repositoryNotFound,
                    QStringLiteral("The model repository “%1” does not exist on the model hub or is private.")
                        .arg(subject.repository),
                    status);
}

HubError entryNotFound(const RequestSubject& subject, int status)
{
    return HubError(HubError::Kind::entryNotFound,
                    QStringLiteral("The file “%1” is not in the model repository “%2” at revision “%3”.")
                        .arg(subject.file, subject.repository, subject.revision),
                    status);
}

} // namespace

HubError errorFor(QNetworkReply& reply, const RequestSubject& subject)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray code = reply.rawHeader("X-Error-Code");
    if (code == "RepoNotFound")
        return repositoryNotFound(subject, status);
    if (code == "RevisionNotFound") {
        return HubError(
            HubError::Kind::revisionNotFound,
            QStringLiteral("The model repository “%1” has no revision “%2”.").arg(subject.repository, subject.revision),
            status);
    }
    if (code == "EntryNotFound")
        return entryNotFound(subject, status);
    if (code == "GatedRepo") {
        return HubError(HubError::Kind::gatedRepository,
                        QStringLiteral("The model repository “%1” is gated: its owners must grant access before "
                                       "it can be downloaded.")
                            .arg(subject.repository),
                        status);
    }
    if (status == 401)
        return repositoryNotFound(subject, status);
    if (status == 404 && !subject.file.isEmpty())
        return entryNotFound(subject, status);
    if (status != 0) {
        QString message = QStringLiteral("The model hub answered with HTTP status %1").arg(status);
        const QString detail = QString::fromUtf8(reply.rawHeader("X-Error-Message")).left(200);
        message += detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1").arg(detail);
        return HubError(HubError::Kind::httpStatus, message, status);
    }
    return HubError(HubError::Kind::network,
                    QStringLiteral("The model hub could not be reached (%1).").arg(reply.errorString()));
}

} // namespace ModelHub::ReplyErrors
