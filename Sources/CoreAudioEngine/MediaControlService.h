#pragma once

#include "Base/Async.h"
#include "Base/Locked.h"
#include "Base/Task.h"
#include "Platform/MediaPlayers.h"

#include <memory>

// Pauses Spotify and the music player while the user dictates and plays them again
// afterwards, but only those it paused itself. The operations return at once; their
// work runs later on worker threads, strictly one after another in the order of the
// calls, so a resume always sees what the pause before it did.
class MediaControlService {
public:
    explicit MediaControlService(std::shared_ptr<MediaPlayers> players);
    ~MediaControlService();
    MediaControlService(const MediaControlService&) = delete;
    MediaControlService& operator=(const MediaControlService&) = delete;

    // The program installs one on the desktop's players.
    static MediaControlService& shared();
    static void setShared(MediaControlService* service);

    void pauseIfPlaying();
    void resumeIfWasPlaying();

private:
    struct State;
    using Operation = void (*)(State&);

    void enqueue(Operation operation);
    static Async<> runAfter(Task<> previous, std::weak_ptr<State> weakState, Operation operation);
    static void performPause(State& state);
    static void performResume(State& state);

    // Operations that outlive the service find it gone and do nothing.
    std::shared_ptr<State> state_;
    Locked<Task<>> chainLock_;
};
