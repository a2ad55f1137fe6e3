#pragma once

#include "ModelHub/HubError.h"
#include "ModelHub/RequestSubject.h"

#include <QNetworkReply>

namespace ModelHub::ReplyErrors {

// Turns a failed reply into the error the user sees: the hub's error code header first
// (RepoNotFound, RevisionNotFound, EntryNotFound, GatedRepo), then the HTTP status, then
// the transport error (kind network: the server gave no answer).
HubError errorFor(QNetworkReply& reply, const RequestSubject& subject);

} // namespace ModelHub::ReplyErrors
