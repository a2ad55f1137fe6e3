#pragma once

#include "ModelHub/HubError.h"
#include "ModelHub/RequestSubject.h"

#include <QNetworkReply>

namespace NetworkLimits {
class ReplyWatchdog;
}

namespace ModelHub::ReplyErrors {

// Turns a failed reply into an error that says what happened: the hub's error code header
// first (RepoNotFound, RevisionNotFound, EntryNotFound, GatedRepo), then a redirect that was
// not followed, then an HTTP status that is an error, then an answer that could not be
// unpacked, and else the transport's error (kind network: no answer, or one that broke off).
HubError errorFor(QNetworkReply& reply, const RequestSubject& subject);

// A request that the watchdog gave up at a time limit (kind timedOut).
HubError timedOut(const RequestSubject& subject, const NetworkLimits::ReplyWatchdog& watchdog);

// An answer whose body grew beyond what the client accepts for it (kind invalidResponse).
HubError tooLarge(const RequestSubject& subject, qint64 maximumBytes);

} // namespace ModelHub::ReplyErrors
