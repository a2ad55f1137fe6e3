/*
 * Runs the capture service against a fake input that delivers buffers on demand, with a virtual
 * scheduler as the main thread. Two tasks started in SetUp() copy the service's levels and events
 * into vectors, so a test delivers samples, runs the scheduler and compares. The take itself comes
 * straight from stopRecording() and needs no pass. Device changes and the end of the streams are
 * handled on a later one.
 */
#include "Base/Async.h"
#include "Base/PreferredLanguages.h"
#include "Base/Task.h"
#include "CoreAudioEngine/AudioCaptureError.h"
#include "CoreAudioEngine/AudioCaptureService.h"
#include "Platform/Testing/FakeAudioInput.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Code = AudioCaptureError::Code;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class AudioCapture : public testing::Test {
protected:
    void SetUp() override
    {
        scheduler.makeMain();
        PreferredLanguages::setOverride(QStringList{"en-US"});
        // Mono at 16 kHz is already the format of a take, so by default the samples come back one
        // for one.
        input->setFormat({16000, 1});
        service = std::make_unique<AudioCaptureService>(input);
        // The task owns its stream but refers to the fixture's vectors, which is why TearDown()
        // lets it end first.
        Task<>::run([this, stream = service->audioLevelStream()]() -> Async<> {
            while (auto level = co_await stream.next())
                levels.push_back(*level);
            levelsEnded = true;
        });
        Task<>::run([this, stream = service->captureEventStream()]() -> Async<> {
            while (auto event = co_await stream.next())
                events.push_back(*event);
        });
        // Brings both tasks to their first next() before a test begins.
        scheduler.runUntilIdle();
    }
    // The service's end finishes its streams; the tasks that await them end on the next pass.
    void TearDown() override
    {
        service.reset();
        scheduler.runUntilIdle();
        PreferredLanguages::setOverride(std::nullopt);
    }

    Code startError()
    {
        try {
            service->startRecording();
        } catch (const AudioCaptureError& error) {
            return error.code();
        }
        ADD_FAILURE() << "startRecording() did not throw";
        // Needed as a return value only; the failure is already recorded.
        return Code::notRecording;
    }

    VirtualScheduler scheduler;
    std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>();
    std::unique_ptr<AudioCaptureService> service;
    std::vector<float> levels;
    std::vector<AudioCaptureEvent> events;
    bool levelsEnded = false;
};

TEST_F(AudioCapture, OutputCapacityLeavesRoomForWhatTheResamplerHeldBack)
{
    // The expected sizes are frames * 16000 / rate, rounded down, plus 256. For 48000 and 1024
    // that is 341 + 256 = 597, for 8000 and a single frame 2 + 256 = 258.
    EXPECT_EQ(CaptureTap::outputCapacity(48000, 1024), 597u);
    EXPECT_EQ(CaptureTap::outputCapacity(44100, 1024), 627u);
    EXPECT_EQ(CaptureTap::outputCapacity(16000, 1024), 1280u);
    EXPECT_EQ(CaptureTap::outputCapacity(8000, 1), 258u);
}

TEST_F(AudioCapture, SamplesAreClampedAndEachBufferSendsItsRootMeanSquare)
{
    service->startRecording();
    EXPECT_TRUE(service->isRecording());
    EXPECT_EQ(input->tapBufferFrames(), 1024u);
    // Covers both sides of the range and NaN of either sign.
    ASSERT_TRUE(input->deliver({0.5f, -2.0f, nan, 3.0f, -0.25f, -nan}));
    ASSERT_TRUE(input->deliver(std::vector<float>(320, 0.0f)));
    std::vector<float> square(320);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    ASSERT_TRUE(input->deliver(square));

    const std::vector<float> take = service->stopRecording();
    scheduler.runUntilIdle();

    // Values outside -1 to 1 go to the nearer limit, and a NaN becomes 1 whatever its sign.
    const std::vector<float> clamped{0.5f, -1.0f, 1.0f, 1.0f, -0.25f, 1.0f};
    EXPECT_EQ(std::vector<float>(take.begin(), take.begin() + 6), clamped);
    EXPECT_EQ(take.size(), 6u + 320u + 320u);
    // The level is taken over the clamped samples: -2 and 3 count as 1 in the sum.
    const float firstLevel = std::sqrt((0.25f + 1 + 1 + 1 + 0.0625f + 1) / 6.0f);
    // Three buffers give three levels; the last 0 is sent by stopRecording() so that a meter falls
    // back to rest.
    EXPECT_EQ(levels, std::vector<float>({firstLevel, 0.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(input->isRunning());
    EXPECT_FALSE(input->hasTap());
}

TEST_F(AudioCapture, A48kHzStereoMicrophoneIsRecordedAt16kHzMono)
{
    input->setFormat({48000, 2});
    service->startRecording();
    std::vector<float> second(48000 * 2);
    for (size_t frame = 0; frame < 48000; ++frame) {
        const float tone = 0.5f * float(std::sin(2 * M_PI * 440 * double(frame) / 48000));
        second[frame * 2] = tone + 0.2f;
        second[frame * 2 + 1] = tone - 0.2f;
    }
    // 2048 values are 1024 stereo frames. The last buffer is shorter: 96000 values make 46 full
    // ones and 1792 values more.
    for (size_t start = 0; start < second.size(); start += 2048)
        input->deliver(std::vector<float>(second.begin() + long(start),
                                          second.begin() + long(std::min(start + 2048, second.size()))));
    const std::vector<float> take = service->stopRecording();

    // The resampler holds back a few milliseconds; the channels' offsets cancel out.
    EXPECT_NEAR(double(take.size()), 16000.0, 500.0);
    double sumOfSquares = 0;
    // Leaves out the first quarter, where the resampler's start could disturb the average.
    for (size_t i = take.size() / 4; i < take.size(); ++i)
        sumOfSquares += double(take[i]) * take[i];
    // A sine of amplitude 0.5 has a root mean square of about 0.354. Taking one channel instead of
    // the mean would keep its offset of 0.2 and give about 0.406.
    EXPECT_NEAR(std::sqrt(sumOfSquares / double(take.size() - take.size() / 4)), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioCapture, TheTakeStopsGrowingAtExactlyTenMinutesAndTheEventComesOnce)
{
    service->startRecording();
    // The odd size puts the limit inside a block: nine blocks hold 9,000,027 samples, so the tenth
    // may add just 599,973 to reach 9,600,000. The last two add nothing.
    const std::vector<float> block(1'000'003, 0.1f);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(input->deliver(block));
    scheduler.runUntilIdle();

    // Later blocks arrive with the take already full and must not repeat the event.
    EXPECT_EQ(events, std::vector<AudioCaptureEvent>{AudioCaptureEvent::reachedMaximumDuration()});
    EXPECT_EQ(levels.size(), 12u) << "levels go on after the cap";
    EXPECT_NEAR(levels.back(), 0.1f, 0.001f) << "over the samples that were no longer kept";
    EXPECT_TRUE(service->isRecording());
    const std::vector<float> take = service->stopRecording();
    EXPECT_EQ(take.size(), AudioCaptureService::maximumSampleCount);
    EXPECT_EQ(AudioCaptureService::maximumSampleCount, size_t(AudioCaptureService::maximumRecordingDuration * 16000));

    service->startRecording();
    // Exactly the limit in a single buffer: reaching it is enough for the event, it need not be
    // passed.
    ASSERT_TRUE(input->deliver(std::vector<float>(9'600'000, 0.1f)));
    scheduler.runUntilIdle();
    EXPECT_EQ(events.size(), 2u) << "a new recording may reach the limit again";
    EXPECT_EQ(service->stopRecording().size(), AudioCaptureService::maximumSampleCount);
}

TEST_F(AudioCapture, StartAndStopRefuseTheWrongState)
{
    EXPECT_THROW(service->stopRecording(), AudioCaptureError);
    service->startRecording();
    input->deliver({0.25f});
    // The refused start must not disturb the running take, so the samples from before and after it
    // are both in the result.
    EXPECT_EQ(startError(), Code::alreadyRecording);
    EXPECT_TRUE(input->isRunning());
    input->deliver({0.5f});
    EXPECT_EQ(service->stopRecording(), std::vector<float>({0.25f, 0.5f}));

    service->startRecording();
    EXPECT_TRUE(service->stopRecording().empty()) << "a microphone that delivered nothing";
    scheduler.runUntilIdle();
    // One level for each of the two buffers and a closing 0 for each of the two stops. The refused
    // calls send none.
    EXPECT_EQ(levels, std::vector<float>({0.25f, 0.5f, 0.0f, 0.0f}));
    try {
        service->stopRecording();
        FAIL();
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.code(), Code::notRecording);
        EXPECT_EQ(error.localizedDescription(), "No recording is running.");
    }
}

TEST_F(AudioCapture, FailedStartsLeaveTheServiceIdleAndCanBeRetried)
{
    // No sample rate, no channels and a negative rate are each refused before a tap is installed.
    for (AudioFormat format : {AudioFormat{0, 1}, AudioFormat{48000, 0}, AudioFormat{-1, 2}}) {
        input->setFormat(format);
        EXPECT_EQ(startError(), Code::invalidInputFormat);
        EXPECT_FALSE(input->hasTap());
    }
    input->setFormat({48000, 1});
    input->setStartError("Connection refused");
    try {
        service->startRecording();
        FAIL();
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.code(), Code::engineStartFailed);
        EXPECT_EQ(error.localizedDescription(), "The audio engine could not be started: Connection refused");
        // The same error object now answers in German: the text is put together when it is asked
        // for, not when the error is thrown.
        PreferredLanguages::setOverride(QStringList{"de-DE"});
        EXPECT_EQ(error.localizedDescription(), "Die Audio-Engine konnte nicht gestartet werden: Connection refused");
    }
    EXPECT_FALSE(service->isRecording());
    // The failed start must take its tap away again, or the retry below would meet the old one.
    EXPECT_FALSE(input->hasTap());

    input->setStartError(std::nullopt);
    service->startRecording();
    EXPECT_TRUE(service->isRecording());
}

TEST_F(AudioCapture, ADeviceChangeWhileIdleOnlyResetsTheInput)
{
    input->changeConfiguration();
    scheduler.runUntilIdle();
    // With no take to lose, the service just resets the input and reports nothing.
    EXPECT_EQ(input->resetCount(), 1);
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(AudioCapture, ADeviceChangeWhileRecordingDiscardsTheTakeAndReportsIt)
{
    service->startRecording();
    input->deliver({0.5f, 0.5f});
    // Set before the change is handled, so the event's text must come out in German.
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    input->changeConfiguration();
    EXPECT_TRUE(service->isRecording()) << "handled on a later pass of the main thread";
    scheduler.runUntilIdle();

    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(input->isRunning());
    // An interrupted recording is stopped, and the input is not reset as it is when idle.
    EXPECT_EQ(input->resetCount(), 0);
    // The 0 comes from the interruption itself, as nobody called stopRecording().
    EXPECT_EQ(levels, std::vector<float>({0.5f, 0.0f}));
    EXPECT_EQ(events, std::vector<AudioCaptureEvent>{AudioCaptureEvent::interrupted("Audiogerät gewechselt")});
    EXPECT_THROW(service->stopRecording(), AudioCaptureError);

    PreferredLanguages::setOverride(QStringList{"en-GB"});
    service->startRecording();
    input->deliver({0.25f});
    input->changeConfiguration();
    scheduler.runUntilIdle();
    EXPECT_EQ(events.back(), AudioCaptureEvent::interrupted("Audio device changed"));
    // Starting again shows that the service is idle, and the empty take that the 0.25 from before
    // did not carry over.
    service->startRecording();
    EXPECT_TRUE(service->stopRecording().empty()) << "the interrupted take is gone";
}

TEST_F(AudioCapture, TheStreamsEndAndChangesGoUnheardOnceTheServiceIsGone)
{
    service->startRecording();
    // The change is queued but no pass has run, so the service is destroyed before it can be
    // handled.
    input->changeConfiguration();
    service.reset();
    scheduler.runUntilIdle();
    EXPECT_TRUE(levelsEnded);
    EXPECT_FALSE(input->hasConfigurationChangeHandler());
    EXPECT_FALSE(input->isRunning());
    // The queued change ran in the pass above and, with the service gone, must not touch the
    // input.
    EXPECT_EQ(input->resetCount(), 0);
}

} // namespace
