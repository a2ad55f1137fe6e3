#pragma once

#include "ModelHub/HubError.h"

#include <QNetworkReply>
#include <QString>

namespace ModelHub {

// What a request was about, for the messages of its errors.
struct RequestSubject {
    QString repository;
    QString revision;
    QString file; // empty for a listing
};

// Turns a failed reply into the error the user sees: the hub's error code header first
// (RepoNotFound, RevisionNotFound, EntryNotFound, GatedRepo), then the HTTP status, then
// the transport error (kind network: the server gave no answer).
HubError errorForReply(QNetworkReply& reply, const RequestSubject& subject);

} // namespace ModelHub
