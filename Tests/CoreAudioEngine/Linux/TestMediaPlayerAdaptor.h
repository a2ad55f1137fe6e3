#pragma once

#include "TestMediaPlayerState.h"

#include <QDBusAbstractAdaptor>

// The MPRIS player interface of a test player: its status and the two calls a dictation
// makes.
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
