#pragma once

#include <QDBusAbstractAdaptor>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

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

class TestMediaPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)

public:
    TestMediaPlayerAdaptor(QObject* endpoint, TestMediaPlayerState* state);
    QString playbackStatus() const;

public slots:
    void Play();
    void Pause();

private:
    TestMediaPlayerState* state_;
};
