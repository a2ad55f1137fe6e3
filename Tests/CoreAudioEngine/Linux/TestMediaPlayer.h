#pragma once

#include "TestMediaPlayerState.h"

#include <QObject>
#include <QThread>

// A music player on the session bus with the MPRIS player interface. It answers on a
// thread of its own, so the test's main thread may wait while the player is called.
class TestMediaPlayer {
public:
    TestMediaPlayer(QString busName, QString playbackStatus);
    ~TestMediaPlayer();

    bool isOnBus() const { return onBus_; }
    // The player leaves the bus, as when its program ends.
    void quit();

    QString playbackStatus() const { return state_.playbackStatus(); }
    QStringList calls() const { return state_.calls(); }

private:
    QString busName_;
    QString connectionName_;
    bool onBus_ = false;
    TestMediaPlayerState state_;
    QThread thread_;
    QObject* endpoint_ = nullptr;
};
