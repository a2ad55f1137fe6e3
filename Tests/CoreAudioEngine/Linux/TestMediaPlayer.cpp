/*
 * Puts a player object on the session bus over a connection of its own and answers calls on a
 * separate thread. The object is moved to that thread before it is registered, and it leaves the
 * bus before it is deleted.
 */
#include "TestMediaPlayer.h"

#include "TestMediaPlayerAdaptor.h"

#include <QDBusConnection>
#include <QUuid>

namespace {
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
}

TestMediaPlayer::TestMediaPlayer(QString busName, QString playbackStatus)
    : busName_(std::move(busName)),
      connectionName_(QUuid::createUuid().toString()),
      state_(std::move(playbackStatus)),
      endpoint_(new QObject)
{
    // The adaptor is a child of the endpoint, so it changes thread and is deleted with it.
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
    // Deletes the endpoint on its own thread and waits for it; this needs the thread's event loop,
    // so it must come before thread_.quit().
    QMetaObject::invokeMethod(
        endpoint_, [endpoint = endpoint_] { delete endpoint; }, Qt::BlockingQueuedConnection);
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
