/*
 * Queues pauses and resumes as a chain of tasks, each run on a worker thread. Every new task
 * awaits the previous tail before it starts its own work, so operations do not overlap. A pause
 * notes in the shared State which players it halted; a resume takes those notes and starts just
 * these players.
 */
#include "CoreAudioEngine/MediaControlService.h"

#include "Base/Async.h"
#include "Base/Logger.h"
#include "Base/SharedInstance.h"
#include "Base/Worker.h"

#include <array>
#include <mutex>

// Kept apart from the service so that an operation already on a worker can hold it after the
// service is destroyed.
struct MediaControlService::State {
    std::shared_ptr<MediaPlayers> players;
    Logger logger{QStringLiteral("MediaControl")};
    std::mutex stateLock;
    bool didPauseSpotify = false;
    bool didPauseAppleMusic = false;
};

namespace {
struct PlayerLines {
    MediaPlayer player;
    const char* paused;
    const char* resumed;
};

// The order is binding: performResume() matches these entries by index with its own array, Spotify
// at 0 and Apple Music at 1.
constexpr std::array<PlayerLines, 2> playersInOrder{{
    {MediaPlayer::spotify, "Spotify automatisch für Aufnahme pausiert.", "Spotify-Wiedergabe fortgesetzt."},
    {MediaPlayer::music, "Apple Music automatisch für Aufnahme pausiert.", "Apple Music-Wiedergabe fortgesetzt."},
}};

} // namespace

MediaControlService::MediaControlService(std::shared_ptr<MediaPlayers> players) : state_(std::make_shared<State>())
{
    state_->players = std::move(players);
}

MediaControlService::~MediaControlService() = default;

MediaControlService& MediaControlService::shared()
{
    return SharedInstance<MediaControlService>::get("MediaControlService");
}

void MediaControlService::setShared(MediaControlService* service)
{
    SharedInstance<MediaControlService>::install(service);
}

void MediaControlService::pauseIfPlaying()
{
    enqueue(&MediaControlService::performPause);
}

void MediaControlService::resumeIfWasPlaying()
{
    enqueue(&MediaControlService::performResume);
}

Async<> MediaControlService::runAfter(Task<> previous, std::weak_ptr<State> weakState, Operation operation)
{
    co_await previous;
    // Locked only after the wait, so queued operations do not keep the state alive; once it is
    // locked, the worker's copy does.
    std::shared_ptr<State> state = weakState.lock();
    if (!state)
        co_return;
    // Made before the co_await: GCC 12 destroys a lambda created inside a co_await
    // expression twice, which would release the captured state once too often.
    auto work = onWorker([state, operation] { operation(*state); });
    co_await work;
}

// Each operation waits for the one queued before it; the chain holds only its tail.
void MediaControlService::enqueue(Operation operation)
{
    chainLock_.withLock([&](Task<>& tail) {
        // The old tail is copied into the closure before the assignment replaces it. Doing both
        // under the lock keeps two callers from chaining onto the same predecessor.
        tail = Task<>::run([previous = tail, weakState = std::weak_ptr<State>(state_), operation] {
            return runAfter(previous, weakState, operation);
        });
    });
}

void MediaControlService::performPause(State& state)
{
    std::lock_guard lock(state.stateLock);
    for (const PlayerLines& entry : playersInOrder) {
        bool& didPause = entry.player == MediaPlayer::spotify ? state.didPauseSpotify : state.didPauseAppleMusic;
        // The flag is assigned anew on each pause, so it tells about the latest one only. A player
        // that is not running is never asked to pause.
        didPause = state.players->isRunning(entry.player) && state.players->pauseIfPlaying(entry.player);
        if (didPause)
            state.logger.info(QString::fromUtf8(entry.paused));
    }
}

void MediaControlService::performResume(State& state)
{
    std::array<bool, 2> didPause{};
    {
        std::lock_guard lock(state.stateLock);
        // Taking and clearing the flags in one step makes a second resume do nothing, and the lock
        // is free again before the players are called.
        didPause = {std::exchange(state.didPauseSpotify, false), std::exchange(state.didPauseAppleMusic, false)};
    }
    for (size_t i = 0; i < playersInOrder.size(); ++i) {
        const PlayerLines& entry = playersInOrder[i];
        // A player closed since the pause is skipped, and its flag is already cleared.
        if (!didPause[i] || !state.players->isRunning(entry.player))
            continue;
        state.players->resume(entry.player);
        state.logger.info(QString::fromUtf8(entry.resumed));
    }
}
