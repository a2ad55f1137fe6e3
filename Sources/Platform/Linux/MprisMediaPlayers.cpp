/*
 * Pauses and resumes media players over D-Bus with blocking calls. Every operation starts from the
 * names now on the bus, sorted by playerOf into the two kinds of player. pauseIfPlaying remembers
 * the names it paused in paused_, and resume takes them out again, so a player the user had paused
 * is not started.
 */
#include "Platform/Linux/MprisMediaPlayers.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString namePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A player that hangs must not hold up the dictations after it for long.
constexpr int callTimeoutMilliseconds = 2000;

} // namespace

MprisMediaPlayers::MprisMediaPlayers(QDBusConnection bus) : bus_(std::move(bus)) {}

std::optional<MediaPlayer> MprisMediaPlayers::playerOf(const QString& busName)
{
    if (!busName.startsWith(namePrefix) || busName.size() == namePrefix.size())
        return std::nullopt;
    const QString player = busName.mid(namePrefix.size());
    // The dot matters: "spotify.instance7" is Spotify, while "spotifyd" counts as music.
    if (player == u"spotify" || player.startsWith(u"spotify."))
        return MediaPlayer::spotify;
    return MediaPlayer::music;
}

bool MprisMediaPlayers::isRunning(MediaPlayer player)
{
    return !namesOf(player).isEmpty();
}

bool MprisMediaPlayers::pauseIfPlaying(MediaPlayer player)
{
    QStringList paused;
    for (const QString& name : namesOf(player)) {
        // A name is remembered once its player has confirmed the pause; an error or a timeout
        // leaves it out.
        if (playbackStatus(name) == u"Playing" && callPlayer(name, QStringLiteral("Pause")))
            paused << name;
    }
    // Has to be worked out before the list is moved away below.
    const bool any = !paused.isEmpty();
    // Replaces the earlier list even when nothing was paused now, so resume follows the latest
    // pause.
    paused_.withLock([&](auto& players) { players[player] = std::move(paused); });
    return any;
}

void MprisMediaPlayers::resume(MediaPlayer player)
{
    // Taking and clearing the list in one step makes a second resume do nothing. The slow bus
    // calls come after the lock is released.
    const QStringList paused = paused_.withLock([&](auto& players) { return std::exchange(players[player], {}); });
    const QStringList present = namesOf(player);
    for (const QString& name : paused) {
        if (present.contains(name))
            callPlayer(name, QStringLiteral("Play"));
    }
}

// A failed or late answer gives an empty list, which callers treat as no player running. Each bus
// call has its own timeout, so the waits of several players add up.
QStringList MprisMediaPlayers::namesOf(MediaPlayer player)
{
    auto request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage reply = bus_.call(request, QDBus::Block, callTimeoutMilliseconds);
    QStringList names;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    for (const QString& name : reply.arguments().constFirst().toStringList()) {
        if (playerOf(name) == player)
            names << name;
    }
    names.sort();
    return names;
}

// Gives an empty string on failure, which does not equal "Playing", so a player that fails to
// answer is left alone.
QString MprisMediaPlayers::playbackStatus(const QString& name)
{
    auto request = QDBusMessage::createMethodCall(name, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
    request << playerInterface << QStringLiteral("PlaybackStatus");
    request.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(request, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its answer in a D-Bus variant, which has to be opened before the text
    // can be read.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
}

bool MprisMediaPlayers::callPlayer(const QString& name, const QString& method)
{
    auto request = QDBusMessage::createMethodCall(name, objectPath, playerInterface, method);
    request.setAutoStartService(false);
    return bus_.call(request, QDBus::Block, callTimeoutMilliseconds).type() == QDBusMessage::ReplyMessage;
}
