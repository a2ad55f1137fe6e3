/*
 * Runs MediaControlService over MprisMediaPlayers against test players registered on a real
 * session bus. Each service test launches players in a chosen status, asks for a pause and a
 * resume, and then waits for a status or a recorded call, because the effect comes some time after
 * the request. The recorded calls also show which players were left alone. The mapping from bus
 * names to players is tested on its own, without a bus.
 */
#include "Base/QtScheduler.h"
#include "CoreAudioEngine/MediaControlService.h"
#include "Platform/Linux/MprisMediaPlayers.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "TestMediaPlayer.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTest>

namespace {

const QString spotifyName = "org.mpris.MediaPlayer2.spotify";

class MprisMediaControl : public testing::Test {
protected:
    void SetUp() override
    {
        // A failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: these tests run inside scripts/test, which starts one";
        Scheduler::setMain(&scheduler);
    }

    void TearDown() override { Scheduler::setMain(nullptr); }

    std::unique_ptr<TestMediaPlayer> launch(const QString& busName, const QString& status)
    {
        auto player = std::make_unique<TestMediaPlayer>(busName, status);
        EXPECT_TRUE(player->isOnBus()) << qPrintable(busName);
        return player;
    }

    static bool reaches(const TestMediaPlayer& player, const QString& status)
    {
        // Waiting this way keeps the main thread's events running, so work posted to it can go on;
        // a plain sleep would hold it up.
        return QTest::qWaitFor([&] { return player.playbackStatus() == status; }, 10000);
    }

    // Declared before the service, so it is destroyed after it.
    QtScheduler scheduler;
    InMemoryLogStore log;
    MediaControlService service{std::make_shared<MprisMediaPlayers>()};
};

TEST(MprisMediaPlayers, SpotifyIsItsOwnNameAndEveryOtherPlayerIsTheMusicPlayer)
{
    // An instance suffix after a dot still counts as Spotify, but a longer word such as spotifyish
    // does not, so a bare prefix comparison would be wrong. The MPRIS prefix with nothing behind
    // it gives no player at all.
    EXPECT_EQ(MprisMediaPlayers::playerOf("org.mpris.MediaPlayer2.spotify"), MediaPlayer::spotify);
    EXPECT_EQ(MprisMediaPlayers::playerOf("org.mpris.MediaPlayer2.spotify.instance77"), MediaPlayer::spotify);
    EXPECT_EQ(MprisMediaPlayers::playerOf("org.mpris.MediaPlayer2.spotifyish"), MediaPlayer::music);
    EXPECT_EQ(MprisMediaPlayers::playerOf("org.mpris.MediaPlayer2.vlc.instance4242"), MediaPlayer::music);
    EXPECT_EQ(MprisMediaPlayers::playerOf("org.mpris.MediaPlayer2."), std::nullopt);
    EXPECT_EQ(MprisMediaPlayers::playerOf("org.freedesktop.Notifications"), std::nullopt);
}

TEST_F(MprisMediaControl, PlayingPlayersArePausedForTheDictationAndPlayAgainAfterIt)
{
    auto spotify = launch(spotifyName, "Playing");
    auto vlc = launch("org.mpris.MediaPlayer2.vlc.instance4242", "Playing");
    service.pauseIfPlaying();
    EXPECT_TRUE(reaches(*spotify, "Paused"));
    EXPECT_TRUE(reaches(*vlc, "Paused"));

    service.resumeIfWasPlaying();
    EXPECT_TRUE(reaches(*spotify, "Playing"));
    EXPECT_TRUE(reaches(*vlc, "Playing"));
    // Comparing the whole list also rules out repeated calls.
    EXPECT_EQ(spotify->calls(), QStringList({"Pause", "Play"}));
    EXPECT_EQ(vlc->calls(), QStringList({"Pause", "Play"}));
}

TEST_F(MprisMediaControl, APlayerTheUserPausedIsLeftAlone)
{
    auto spotify = launch(spotifyName, "Paused");
    // This player and rhythmbox both count as MediaPlayer::music, so the playing one has to be
    // found among several.
    auto stopped = launch("org.mpris.MediaPlayer2.audacious", "Stopped");
    auto rhythmbox = launch("org.mpris.MediaPlayer2.rhythmbox", "Playing");
    service.pauseIfPlaying();
    service.resumeIfWasPlaying();
    // Music comes after Spotify, so the player that plays again marks the end of both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rhythmbox->calls().size() == 2; }, 10000));
    EXPECT_EQ(rhythmbox->playbackStatus(), "Playing");
    // An empty list means that not even a needless Pause was sent.
    EXPECT_TRUE(spotify->calls().isEmpty());
    EXPECT_EQ(spotify->playbackStatus(), "Paused");
    EXPECT_TRUE(stopped->calls().isEmpty());
}

TEST_F(MprisMediaControl, APlayerThatQuitDuringTheDictationIsNotResumed)
{
    auto spotify = launch(spotifyName, "Playing");
    auto vlc = launch("org.mpris.MediaPlayer2.vlc.instance100", "Playing");
    auto rhythmbox = launch("org.mpris.MediaPlayer2.rhythmbox", "Playing");
    service.pauseIfPlaying();
    ASSERT_TRUE(reaches(*spotify, "Paused"));
    ASSERT_TRUE(reaches(*rhythmbox, "Paused"));
    ASSERT_TRUE(reaches(*vlc, "Paused")) << "it may quit only once it was paused";

    // Both leave with a pause on record, while rhythmbox stays so that there is a resume to wait
    // for.
    spotify->quit();
    vlc->quit();
    // Another vlc instance that is already paused: a Play sent to whichever vlc is present, and
    // not to the very one that was paused, would show in its calls.
    auto laterVlc = launch("org.mpris.MediaPlayer2.vlc.instance200", "Paused");
    service.resumeIfWasPlaying();
    EXPECT_TRUE(reaches(*rhythmbox, "Playing"));
    // The calls are kept in the test object, so they can be read after the player has left the
    // bus.
    EXPECT_EQ(spotify->calls(), QStringList{"Pause"});
    EXPECT_EQ(vlc->calls(), QStringList{"Pause"});
    EXPECT_TRUE(laterVlc->calls().isEmpty()) << "a player started since was not paused by us";
    EXPECT_EQ(laterVlc->playbackStatus(), "Paused");
}

} // namespace
