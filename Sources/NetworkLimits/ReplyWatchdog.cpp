/*
 * Moves one reply through connecting, answering, receiving and ended as its signals arrive, giving
 * each waiting phase its own deadline on one restartable timer. While the body arrives, a second,
 * repeating timer checks the byte rate. The limit that breaks is recorded before the reply is
 * aborted, and description() later puts it into words.
 */
#include "NetworkLimits/ReplyWatchdog.h"

#include <QNetworkReply>

namespace NetworkLimits {

namespace {

// 1500 ms reads "1.5 seconds"; exactly one second takes the singular.
QString duration(std::chrono::milliseconds span)
{
    if (span == std::chrono::seconds(1))
        return QStringLiteral("1 second");
    return QStringLiteral("%1 seconds").arg(double(span.count()) / 1000.0);
}

} // namespace

ReplyWatchdog::ReplyWatchdog(QNetworkReply& reply, TimeLimits limits)
    : QObject(&reply), reply_(reply), limits_(limits), host_(reply.url().host()), deadline_(this), window_(this)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &ReplyWatchdog::expire);
    connect(&window_, &QTimer::timeout, this, &ReplyWatchdog::checkRate);
    // Sent again when Qt repeats a request whose kept-alive connection closed unanswered.
    connect(&reply, &QNetworkReply::requestSent, this, [this] {
        // A late requestSent must not take a receiving or ended reply back to waiting for an
        // answer.
        if (phase_ == Phase::connecting || phase_ == Phase::answering)
            enter(Phase::answering);
    });
    connect(&reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Only the first header of an answer counts: entering receiving again would restart the
        // rate window and forget its bytes.
        if (phase_ == Phase::connecting || phase_ == Phase::answering)
            enter(Phase::receiving);
    });
    connect(&reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        host_ = target.host();
        enter(Phase::connecting);
    });
    connect(&reply, &QNetworkReply::readyRead, this, [this] {
        if (phase_ == Phase::receiving)
            deadline_.start(limits_.stall);
    });
    connect(&reply, &QNetworkReply::downloadProgress, this, &ReplyWatchdog::countBytes);
    connect(&reply, &QNetworkReply::finished, this, [this] { enter(Phase::ended); });
    // A reply that has already finished will not emit finished again, so nothing would stop a
    // deadline started for it.
    enter(reply.isFinished() ? Phase::ended : Phase::connecting);
}

void ReplyWatchdog::enter(Phase phase)
{
    phase_ = phase;
    window_.stop();
    switch (phase) {
    case Phase::connecting: deadline_.start(limits_.connect); break;
    case Phase::answering: deadline_.start(limits_.answer); break;
    case Phase::receiving:
        deadline_.start(limits_.stall);
        bytesInWindow_ = 0;
        window_.start(limits_.rateWindow);
        break;
    case Phase::ended: deadline_.stop(); break;
    }
}

// Qt counts the bytes of each answer from zero, a redirect's included.
void ReplyWatchdog::countBytes(qint64 received)
{
    // After 5000, a report of 5300 adds 300; a report of 200 belongs to a new answer and adds 200.
    bytesInWindow_ += received >= lastReported_ ? received - lastReported_ : received;
    lastReported_ = received;
}

void ReplyWatchdog::checkRate()
{
    // With the default limits this is 1024 * 60000 / 1000 = 61440 bytes per window.
    const double required = double(limits_.minimumBytesPerSecond) * double(limits_.rateWindow.count()) / 1000.0;
    if (double(bytesInWindow_) < required)
        giveUp(Breach::rate);
    bytesInWindow_ = 0;
}

void ReplyWatchdog::expire()
{
    switch (phase_) {
    case Phase::connecting: giveUp(Breach::connect); break;
    case Phase::answering: giveUp(Breach::answer); break;
    case Phase::receiving: giveUp(Breach::stall); break;
    case Phase::ended: break;
    }
}

void ReplyWatchdog::giveUp(Breach breach)
{
    // abort() can emit finished before it returns, so the breach must be set by then for the
    // owner's handler, and the timers stopped.
    breach_ = breach;
    enter(Phase::ended);
    reply_.abort();
}

QString ReplyWatchdog::description() const
{
    switch (breach_) {
    case Breach::none: return {};
    case Breach::connect: return QStringLiteral("no connection to %1 within %2").arg(host_, duration(limits_.connect));
    case Breach::answer: return QStringLiteral("%1 did not answer within %2").arg(host_, duration(limits_.answer));
    case Breach::stall: return QStringLiteral("%1 sent nothing for %2").arg(host_, duration(limits_.stall));
    case Breach::rate:
        return QStringLiteral("%1 sent fewer than %2 bytes a second over %3")
            .arg(host_)
            .arg(limits_.minimumBytesPerSecond)
            .arg(duration(limits_.rateWindow));
    }
    return {};
}

} // namespace NetworkLimits
