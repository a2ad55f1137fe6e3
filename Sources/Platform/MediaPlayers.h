#pragma once

#include "Platform/MediaPlayer.h"

#include <memory>

// The music players of the desktop. Calls block until the players answered (or a short
// time limit passed), so they belong on a worker thread.
class MediaPlayers {
public:
    virtual ~MediaPlayers() = default;

    virtual bool isRunning(MediaPlayer player) = 0;
    // Pauses the player if it plays; true when it was playing and the pause succeeded.
    virtual bool pauseIfPlaying(MediaPlayer player) = 0;
    // Plays again what the last pauseIfPlaying(player) paused, as far as it still runs.
    virtual void resume(MediaPlayer player) = 0;
};
