/*
 * Records each call before changing the status, so a test that sees the new status also finds the
 * call in the list.
 */
#include "TestMediaPlayerAdaptor.h"

TestMediaPlayerAdaptor::TestMediaPlayerAdaptor(QObject* endpoint, TestMediaPlayerState* state)
    : QDBusAbstractAdaptor(endpoint), state_(state)
{
}

QString TestMediaPlayerAdaptor::playbackStatus() const
{
    return state_->playbackStatus();
}

void TestMediaPlayerAdaptor::Play()
{
    state_->record("Play");
    state_->setPlaybackStatus("Playing");
}

void TestMediaPlayerAdaptor::Pause()
{
    state_->record("Pause");
    state_->setPlaybackStatus("Paused");
}
