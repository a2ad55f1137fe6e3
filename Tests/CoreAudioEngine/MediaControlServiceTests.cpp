/*
 * Drives MediaControlService with fake players on a virtual scheduler, so that the exact order of
 * calls can be compared. The tests queue pauses and resumes, let the scheduler run until it is
 * idle, and then look at the recorded calls, the playing state and the log. One test holds a pause
 * open from a second thread to show that a resume queued behind it waits.
 */
#include "CoreAudioEngine/MediaControlService.h"
#include "Platform/Testing/FakeMediaPlayers.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using enum MediaPlayer;

class MediaControl : public testing::Test {
protected:
    void SetUp() override { scheduler.makeMain(); }

    VirtualScheduler scheduler;
    InMemoryLogStore log;
    // Shared with the service, so the tests can still ask the players after the service is gone.
    std::shared_ptr<FakeMediaPlayers> players = std::make_shared<FakeMediaPlayers>();
    std::unique_ptr<MediaControlService> service = std::make_unique<MediaControlService>(players);
};

TEST_F(MediaControl, OnlyThePlayingPlayerIsPausedAndResumed)
{
    players->launch(spotify, true);
    players->launch(music, false);
    service->pauseIfPlaying();
    EXPECT_TRUE(players->calls().isEmpty()) << "the work runs later";
    scheduler.runUntilIdle();
    EXPECT_FALSE(players->isPlaying(spotify));

    service->resumeIfWasPlaying();
    scheduler.runUntilIdle();
    EXPECT_TRUE(players->isPlaying(spotify));
    EXPECT_FALSE(players->isPlaying(music)) << "the user had paused it";
    // A running player gets the pause call even when it is not playing. Music was not playing, so
    // the pause changed nothing and no resume follows for it.
    EXPECT_EQ(players->calls(), QStringList({"isRunning spotify", "pause spotify", "isRunning music", "pause music",
                                             "isRunning spotify", "resume spotify"}));
    EXPECT_EQ(log.messages("MediaControl"),
              QStringList({"Spotify automatisch für Aufnahme pausiert.", "Spotify-Wiedergabe fortgesetzt."}));

    players->launch(music, true);
    // This time both requests are queued before either runs; Spotify plays again since the first
    // round. The first two messages belong to that round and are skipped below.
    service->pauseIfPlaying();
    service->resumeIfWasPlaying();
    scheduler.runUntilIdle();
    EXPECT_EQ(
        log.messages("MediaControl").mid(2),
        QStringList({"Spotify automatisch für Aufnahme pausiert.", "Apple Music automatisch für Aufnahme pausiert.",
                     "Spotify-Wiedergabe fortgesetzt.", "Apple Music-Wiedergabe fortgesetzt."}));
}

TEST_F(MediaControl, PlayersThatDoNotRunAreNeitherAskedNorStarted)
{
    service->pauseIfPlaying();
    service->resumeIfWasPlaying();
    scheduler.runUntilIdle();
    // Nothing was paused, so the resume does not even ask whether a player runs.
    EXPECT_EQ(players->calls(), QStringList({"isRunning spotify", "isRunning music"}));
    EXPECT_TRUE(log.messages("MediaControl").isEmpty());
}

TEST_F(MediaControl, APlayerThatQuitDuringTheDictationStaysQuit)
{
    players->launch(spotify, true);
    service->pauseIfPlaying();
    scheduler.runUntilIdle();
    players->quit(spotify);
    service->resumeIfWasPlaying();
    scheduler.runUntilIdle();
    // Asking isRunning once more is allowed here; only the resume itself is ruled out.
    EXPECT_FALSE(players->calls().contains("resume spotify"));
    EXPECT_FALSE(players->isPlaying(spotify));
}

TEST_F(MediaControl, ASecondPauseForgetsWhatTheFirstPaused)
{
    players->launch(spotify, true);
    service->pauseIfPlaying();
    // This pause finds Spotify already paused and replaces the record of the first with an empty
    // one, so the resume has nothing to do.
    service->pauseIfPlaying();
    service->resumeIfWasPlaying();
    scheduler.runUntilIdle();
    EXPECT_FALSE(players->isPlaying(spotify));
    EXPECT_FALSE(players->calls().contains("resume spotify"));
}

TEST_F(MediaControl, AResumeWaitsForThePauseStillRunningBeforeIt)
{
    players->launch(spotify, true);
    players->launch(music, true);
    players->holdPauses();
    service->pauseIfPlaying();
    service->resumeIfWasPlaying();
    QStringList callsWhileHeld;
    // The scheduler cannot become idle while a pause is held, so the release has to come from
    // another thread.
    std::thread user([&] {
        if (players->waitForHeldPause()) {
            // Time for a resume that did not wait to show itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            callsWhileHeld = players->calls();
        }
        // Released even when no pause was held in time, so that the main thread is not left
        // waiting.
        players->releasePauses();
    });
    scheduler.runUntilIdle();
    user.join();

    // While the first pause was held, neither the pause of Music nor any part of the resume had
    // begun. Reading the list is free of races because the thread has been joined.
    EXPECT_EQ(callsWhileHeld, QStringList({"isRunning spotify", "pause spotify"}));
    EXPECT_TRUE(players->isPlaying(spotify));
    EXPECT_TRUE(players->isPlaying(music));
    // The first four calls are isRunning and pause for each of the two players.
    EXPECT_EQ(players->calls().mid(4),
              QStringList({"isRunning spotify", "resume spotify", "isRunning music", "resume music"}));
}

TEST_F(MediaControl, WorkQueuedForAServiceThatIsGoneDoesNothing)
{
    players->launch(spotify, true);
    service->pauseIfPlaying();
    // The pause is queued but has not run yet, so its work outlives the service and must notice
    // that before it asks any player.
    service.reset();
    scheduler.runUntilIdle();
    EXPECT_TRUE(players->calls().isEmpty());
    EXPECT_TRUE(players->isPlaying(spotify));
}

} // namespace
