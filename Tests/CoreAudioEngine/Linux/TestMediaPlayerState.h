#pragma once

#include <QMutex>
#include <QStringList>

// The state of one test player, shared by the test and the thread that answers the bus.
class TestMediaPlayerState {
public:
    explicit TestMediaPlayerState(QString status) : status_(std::move(status)) {}

    QString playbackStatus() const;
    void setPlaybackStatus(const QString& status);
    // The methods the player was called with, in order.
    QStringList calls() const;
    void record(const QString& call);

private:
    mutable QMutex mutex_;
    QString status_;
    QStringList calls_;
};
