#pragma once

#include "Base/Locked.h"
#include "Platform/MediaPlayers.h"

#include <QDBusConnection>
#include <QStringList>
#include <map>
#include <optional>

// The players that announce themselves on the session bus with the MPRIS interface.
// Spotify is the name org.mpris.MediaPlayer2.spotify (also with an instance suffix);
// every other MPRIS player counts as the music player. A player is only ever called by
// a name that is present on the bus, and never started by the bus, so a player that
// quit stays quit.
class MprisMediaPlayers final : public MediaPlayers {
public:
    explicit MprisMediaPlayers(QDBusConnection bus = QDBusConnection::sessionBus());

    bool isRunning(MediaPlayer player) override;
    bool pauseIfPlaying(MediaPlayer player) override;
    void resume(MediaPlayer player) override;

    // Which player a bus name belongs to; nothing for names that are no MPRIS player.
    static std::optional<MediaPlayer> playerOf(const QString& busName);

private:
    QStringList namesOf(MediaPlayer player);
    QString playbackStatus(const QString& name);
    bool callPlayer(const QString& name, const QString& method);

    QDBusConnection bus_;
    // Per player, the bus names that its last pause paused.
    Locked<std::map<MediaPlayer, QStringList>> paused_;
};
