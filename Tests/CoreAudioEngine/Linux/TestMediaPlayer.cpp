#include "TestMediaPlayer.h"

#include <QDBusConnection>
#include <QUuid>

namespace {
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
}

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

TestMediaPlayer::TestMediaPlayer(QString busName, QString playbackStatus)
    : busName_(std::move(busName)), connectionName_(QUuid::createUuid().toString()), state_(std::move(playbackStatus)),
      endpoint_(new QObject)
{
    new TestMediaPlayerAdaptor(endpoint_, &state_);
    thread_.start();
    endpoint_->moveToThread(&thread_);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    onBus_ = bus.isConnected() && bus.registerObject(objectPath, endpoint_, QDBusConnection::ExportAdaptors)
             && bus.registerService(busName_);
}

TestMediaPlayer::~TestMediaPlayer()
{
    quit();
    QMetaObject::invokeMethod(endpoint_, [endpoint = endpoint_] { delete endpoint; }, Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

void TestMediaPlayer::quit()
{
    if (!onBus_)
        return;
    QDBusConnection bus(connectionName_);
    bus.unregisterService(busName_);
    bus.unregisterObject(objectPath);
    onBus_ = false;
}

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
