#pragma once

#include "ModelHub/RequestSubject.h"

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
// fails with the reply's HubError, or with kind cancelled.
QByteArray fetch(QNetworkAccessManager& network, const QNetworkRequest& request, const RequestSubject& subject,
                 Cancellation* cancellation);

} // namespace ModelHub::NetworkAccess
