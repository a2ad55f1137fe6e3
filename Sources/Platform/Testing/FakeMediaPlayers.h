#pragma once

#include "Platform/MediaPlayers.h"

#include <QStringList>
#include <condition_variable>
#include <map>
#include <mutex>

// Players in memory: the test starts, quits, plays and pauses them, and can hold every
// pause call until it lets go, to see what waits for a pause still running. Every call
// is recorded ("isRunning spotify", "pause music", "resume spotify").
class FakeMediaPlayers final : public MediaPlayers {
public:
    bool isRunning(MediaPlayer player) override;
    bool pauseIfPlaying(MediaPlayer player) override;
    void resume(MediaPlayer player) override;

    void launch(MediaPlayer player, bool playing);
    void quit(MediaPlayer player);
    bool isPlaying(MediaPlayer player) const;

    void holdPauses();
    void releasePauses();
    // Waits (really) until a pause call is held; false after a few seconds without one.
    bool waitForHeldPause();

    QStringList calls() const;

private:
    struct State {
        bool running = false;
        bool playing = false;
        bool pausedByLastPause = false;
    };
    static QString nameOf(MediaPlayer player);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<MediaPlayer, State> players_;
    bool holding_ = false;
    int held_ = 0;
    QStringList calls_;
};
