#pragma once

#include "ModelHub/RequestSubject.h"
#include "NetworkLimits/TimeLimits.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <memory>

class QNetworkAccessManager;

namespace ModelHub {
class Cancellation;
}

namespace ModelHub::NetworkAccess {

// The network manager of one client operation: the system's proxy settings (from the
// environment), loopback addresses always direct.
std::unique_ptr<QNetworkAccessManager> makeManager();

// Runs one request to its end in an event loop of the calling thread and returns the body;
// fails with the reply's HubError, with kind timedOut when it broke a time limit, with kind
// invalidResponse when the body grew beyond maximumBytes, or with kind cancelled.
QByteArray fetch(QNetworkAccessManager& network, const QNetworkRequest& request, const RequestSubject& subject,
                 const NetworkLimits::TimeLimits& limits, qint64 maximumBytes, Cancellation* cancellation);

} // namespace ModelHub::NetworkAccess
