#pragma once

#include "NetworkLimits/TimeLimits.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

namespace NetworkLimits {

// Holds one reply to its time limits and aborts it when it exceeds one. Made right after the
// request is started, as a child of the reply, on the reply's thread.
//
// The connection limit runs from the start until the request is sent, so the reply must not
// wait in its manager's queue for a connection that another request holds: a manager runs at
// most six requests to a host at a time over HTTP/1.1, and the others wait.
//
// An aborted reply finishes with OperationCanceledError; its owner asks breach() in its
// finished handler to tell a broken limit from a cancellation of its own.
class ReplyWatchdog : public QObject {
    Q_OBJECT

public:
    enum class Breach { none, connect, answer, stall, rate };

    ReplyWatchdog(QNetworkReply& reply, TimeLimits limits);

    Breach breach() const { return breach_; }
    // The host the reply was talking to last: the one a redirect led to, if any.
    const QString& host() const { return host_; }
    // What went wrong, in English words that fit after a colon, naming the host; empty
    // while no limit was broken.
    QString description() const;

private:
    enum class Phase { connecting, answering, receiving, ended };

    void enter(Phase phase);
    void countBytes(qint64 received);
    void checkRate();
    void expire();
    void giveUp(Breach breach);

    QNetworkReply& reply_;
    TimeLimits limits_;
    QString host_;
    Phase phase_ = Phase::connecting;
    Breach breach_ = Breach::none;
    QTimer deadline_;
    QTimer window_;
    qint64 lastReported_ = 0;
    qint64 bytesInWindow_ = 0;
};

} // namespace NetworkLimits
