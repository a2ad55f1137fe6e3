/*
 * Carries signals from the handler to the event loop through a socket pair: the handler writes one
 * byte per signal, a socket notifier wakes the loop, and the loop emits a Qt signal for each byte.
 * The sockets are global because a signal handler gets no object.
 */
#include "EllowmarchApp/UnixSignalWatcher.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0]: written by the signal handler; [1]: read by the event loop.
int signalSockets[2] = {-1, -1};

void writeSignalNumber(int signalNumber)
{
    // The handler may interrupt code that is about to read errno, and write() can change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent) : QObject(parent)
{
    Q_ASSERT_X(signalSockets[0] < 0, "UnixSignalWatcher", "only one watcher per process");
    // Non-blocking, so a flood of signals can never block the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0)
        qFatal("Cannot create the socket pair for signal handling: %s", std::strerror(errno));

    notifier_ = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPendingSignals);

    for (const int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = writeSignalNumber;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        InstalledHandler handler{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &handler.previous) == 0)
            installed_.push_back(handler);
        else
            qWarning("Cannot watch signal %d: %s", signalNumber, std::strerror(errno));
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    // Handlers go back first, so none can write to a socket that is already closed; the notifier
    // goes before its socket for the same reason.
    for (const InstalledHandler& handler : installed_)
        ::sigaction(handler.signalNumber, &handler.previous, nullptr);
    notifier_.reset();
    for (int& socket : signalSockets) {
        ::close(socket);
        socket = -1;
    }
}

void UnixSignalWatcher::readPendingSignals()
{
    unsigned char byte = 0;
    // One wake-up may stand for several signals. The socket does not block, so read() fails once
    // it is empty and ends the loop.
    while (::read(signalSockets[1], &byte, 1) == 1)
        emit signalReceived(byte);
}
