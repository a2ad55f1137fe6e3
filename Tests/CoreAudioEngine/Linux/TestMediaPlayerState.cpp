/*
 * Guards the status and the call list with one mutex and returns copies, so a reader never shares
 * data the other thread may change.
 */
#include "TestMediaPlayerState.h"

QString TestMediaPlayerState::playbackStatus() const
{
    QMutexLocker lock(&mutex_);
    return status_;
}

void TestMediaPlayerState::setPlaybackStatus(const QString& status)
{
    QMutexLocker lock(&mutex_);
    status_ = status;
}

QStringList TestMediaPlayerState::calls() const
{
    QMutexLocker lock(&mutex_);
    return calls_;
}

void TestMediaPlayerState::record(const QString& call)
{
    QMutexLocker lock(&mutex_);
    calls_ << call;
}
