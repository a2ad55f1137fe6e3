#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

// Turns POSIX signals into a Qt signal on the event loop of the thread that made the watcher.
// The handler itself only writes the signal number into a socket pair, the one thing that is
// safe inside a signal handler; the event loop reads it back. One watcher per process; the
// previous handlers come back when it is destroyed.
class UnixSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void signalReceived(int signalNumber);

private:
    void readPendingSignals();

    struct InstalledHandler {
        int signalNumber;
        struct sigaction previous;
    };
    std::vector<InstalledHandler> installed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
