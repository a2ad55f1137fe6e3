/*
 * Simulates players as a map of states under one mutex, with a condition variable for pauses that
 * a test keeps in flight. A held pause sleeps until releasePauses(), and other calls go on
 * meanwhile because waiting gives up the mutex. A pause remembers whether it stopped the playback,
 * and resume acts on that memory.
 */
#include "Platform/Testing/FakeMediaPlayers.h"

#include <chrono>

bool FakeMediaPlayers::isRunning(MediaPlayer player)
{
    std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("isRunning ") + nameOf(player);
    return players_[player].running;
}

bool FakeMediaPlayers::pauseIfPlaying(MediaPlayer player)
{
    std::unique_lock lock(mutex_);
    calls_ << QStringLiteral("pause ") + nameOf(player);
    // Without a hold the wait returns at once and the count drops again under the same lock, so
    // waitForHeldPause() cannot see a pause that never waited.
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
    --held_;
    // Looked up after the wait, so a quit or launch during the hold decides the result.
    State& state = players_[player];
    state.pausedByLastPause = state.running && state.playing;
    if (state.pausedByLastPause)
        state.playing = false;
    return state.pausedByLastPause;
}

void FakeMediaPlayers::resume(MediaPlayer player)
{
    std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("resume ") + nameOf(player);
    State& state = players_[player];
    // The exchange uses up the flag, so a second resume without a new pause does not start the
    // player again.
    if (state.running && std::exchange(state.pausedByLastPause, false))
        state.playing = true;
}

void FakeMediaPlayers::launch(MediaPlayer player, bool playing)
{
    std::lock_guard lock(mutex_);
    // The fresh state forgets an earlier pause, so a resume after a relaunch changes nothing.
    players_[player] = State{true, playing, false};
}

void FakeMediaPlayers::quit(MediaPlayer player)
{
    std::lock_guard lock(mutex_);
    players_[player] = State{};
}

bool FakeMediaPlayers::isPlaying(MediaPlayer player) const
{
    std::lock_guard lock(mutex_);
    const auto found = players_.find(player);
    return found != players_.end() && found->second.playing;
}

void FakeMediaPlayers::holdPauses()
{
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeMediaPlayers::releasePauses()
{
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
}

bool FakeMediaPlayers::waitForHeldPause()
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return held_ > 0; });
}

QStringList FakeMediaPlayers::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

QString FakeMediaPlayers::nameOf(MediaPlayer player)
{
    return player == MediaPlayer::spotify ? QStringLiteral("spotify") : QStringLiteral("music");
}
