/*
 * Records through AudioCaptureService from a virtual PulseAudio microphone and checks the audio
 * and the events. Sound played into the harness's sink comes back through its source, while pactl
 * loads, unloads and selects devices during a recording. Two tasks started in SetUp gather levels
 * and events into vectors, which the tests poll while the event loop turns. The speech test has to
 * search for the reference inside the take, since recording starts before the sound does. TearDown
 * drops the service first and then puts the sound server back.
 */
#include "Base/Async.h"
#include "Base/PreferredLanguages.h"
#include "Base/QtScheduler.h"
#include "Base/Task.h"
#include "CoreAudioEngine/AudioCaptureError.h"
#include "CoreAudioEngine/AudioCaptureService.h"
#include "CoreAudioEngine/Fixtures/SpeechFixture.h"
#include "Platform/Linux/PulseAudioInput.h"
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

QString environment(const char* name)
{
    // An unset variable gives an empty string, which SetUp rejects.
    return qEnvironmentVariable(name);
}

// Talks to the sound server the way a user's desktop would, through its own tools.
QString pactl(const QStringList& arguments)
{
    return QString::fromUtf8(SpeechFixture::run("pactl", arguments)).trimmed();
}

// Normalised cross-correlation of the reference against the take at the best lag.
struct Match {
    long lag = 0;
    double correlation = 0;
};

// Divides the summed products by the root of both energies, so a take that is quieter by a
// constant factor still scores 1. Only each step-th sample is used. The caller must keep lag +
// reference.size() within the take, as nothing is checked here.
double correlationAt(const std::vector<float>& take, const std::vector<float>& reference, long lag, size_t step)
{
    double product = 0, takeEnergy = 0, referenceEnergy = 0;
    for (size_t i = 0; i < reference.size(); i += step) {
        const double a = take[size_t(lag) + i];
        const double b = reference[i];
        product += a * b;
        takeEnergy += a * a;
        referenceEnergy += b * b;
    }
    // Silence on either side has no energy and would mean dividing by zero, so it scores 0.
    return takeEnergy > 0 && referenceEnergy > 0 ? product / std::sqrt(takeEnergy * referenceEnergy) : 0;
}

// Searches in two passes. The first tries each fourth lag on each fourth sample, about a sixteenth
// of the full work; the second tries each lag within 8 samples of that winner on all samples. A
// coarse winner at 1000 is refined over 992 to 1008.
Match bestMatch(const std::vector<float>& take, const std::vector<float>& reference)
{
    Match best;
    // A shorter take has no lag at which the reference fits, and the unsigned subtraction below
    // would wrap around. The result then keeps correlation 0.
    if (take.size() < reference.size())
        return best;
    const long lastLag = long(take.size() - reference.size());
    for (long lag = 0; lag <= lastLag; lag += 4) {
        const double c = correlationAt(take, reference, lag, 4);
        if (c > best.correlation)
            best = {lag, c};
    }
    const long coarse = best.lag;
    for (long lag = std::max(0L, coarse - 8); lag <= std::min(lastLag, coarse + 8); ++lag) {
        const double c = correlationAt(take, reference, lag, 1);
        // The first fine lag replaces the coarse result whatever its score, because the coarse
        // score came from a quarter of the samples and cannot be compared with full ones.
        if (lag == std::max(0L, coarse - 8) || c > best.correlation)
            best = {lag, c};
    }
    return best;
}

class PulseAudioCapture : public testing::Test {
protected:
    void SetUp() override
    {
        // The event texts are compared in English, so the language must not depend on the machine.
        PreferredLanguages::setOverride(QStringList{"en-US"});
        Scheduler::setMain(&scheduler);
        micSink = environment("ELLOWMARCH_TEST_MIC_SINK");
        micSource = environment("ELLOWMARCH_TEST_MIC_SOURCE");
        ASSERT_FALSE(micSink.isEmpty() || micSource.isEmpty())
            << "no virtual microphone: these tests run inside scripts/test, which starts PulseAudio with one";
        // The output of pactl info names the default source, so this also shows that the virtual
        // microphone is the default one.
        ASSERT_TRUE(pactl({"info"}).contains(micSource)) << "PulseAudio does not answer";
        service = std::make_unique<AudioCaptureService>(std::make_shared<PulseAudioInput>());
        // The stream is taken when the lambda is created, before any recording starts; the loop
        // ends when next() gives no value.
        Task<>::run([this, stream = service->audioLevelStream()]() -> Async<> {
            while (auto level = co_await stream.next())
                levels.push_back(*level);
        });
        Task<>::run([this, stream = service->captureEventStream()]() -> Async<> {
            while (auto event = co_await stream.next())
                events.push_back(*event);
        });
    }

    void TearDown() override
    {
        // With the service gone first, restoring the default and unloading modules cannot disturb
        // a recording that is still running.
        service.reset();
        pactl({"set-default-source", micSource});
        for (const QString& module : loadedModules)
            pactl({"unload-module", module});
        PreferredLanguages::setOverride(std::nullopt);
        Scheduler::setMain(nullptr);
    }

    QString loadModule(const QStringList& arguments)
    {
        // pactl prints the index of the new module, which unload-module needs later.
        const QString module = pactl(QStringList{"load-module"} + arguments);
        loadedModules << module;
        return module;
    }

    void unloadModule(const QString& module)
    {
        pactl({"unload-module", module});
        // Without this TearDown would unload the module a second time, and the failing pactl would
        // fail the test.
        loadedModules.removeAll(module);
    }

    // A device name of this test run only.
    static QString deviceName(const QString& kind)
    {
        return QString("ellowmarch_test_%1_%2").arg(kind).arg(QCoreApplication::applicationPid());
    }

    // A second microphone, fed by the same sink as the harness's one.
    QString loadSpareMicrophone(const QString& name)
    {
        return loadModule({"module-remap-source", "source_name=" + name, "master=" + micSink + ".monitor"});
    }

    // Starts a recording and waits until the microphone really delivers.
    void startAndWaitForSound()
    {
        // Levels of an earlier take may still be on their way to the main thread; counted
        // here they would pass for sound of this take before it has any.
        QCoreApplication::processEvents();
        service->startRecording();
        const size_t before = levels.size();
        // At least three new levels must arrive. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() > before + 2; }, 10000)) << "no buffers arrive";
    }

    bool waitForEvent()
    {
        // Returns at once when an event is already stored, so it serves to wait for the first one
        // of a test.
        return QTest::qWaitFor([&] { return !events.empty(); }, 10000);
    }

    QtScheduler scheduler;
    InMemoryLogStore log;
    QString micSink;
    QString micSource;
    QStringList loadedModules;
    std::unique_ptr<AudioCaptureService> service;
    std::vector<float> levels;
    std::vector<AudioCaptureEvent> events;
};

TEST_F(PulseAudioCapture, SpeechIntoTheMicrophoneIsRecordedAsItWasSpoken)
{
    QTemporaryDir folder;
    const QString wav = folder.filePath("speech.wav");
    ASSERT_TRUE(SpeechFixture::speak("Schedule the meeting for Tuesday at ten.", wav));
    const std::vector<float> reference = SpeechFixture::decode(wav);
    // Half a second at 16 kHz; a shorter reference would say little when it is correlated.
    ASSERT_GT(reference.size(), 8000u);

    startAndWaitForSound();
    SpeechFixture::run("paplay", {"-d", micSink, wav});
    // paplay has ended by now; the extra time lets the tail of the sentence reach the recording.
    QTest::qWait(300);
    const std::vector<float> take = service->stopRecording();

    const Match match = bestMatch(take, reference);
    EXPECT_GT(match.correlation, 0.9) << "lag " << match.lag;
    EXPECT_GE(take.size(), reference.size()) << "the whole sentence is in the take";
    // Allows five seconds, 80000 samples, of sound before and after the sentence.
    EXPECT_LE(take.size(), reference.size() + 5 * 16000);
    EXPECT_TRUE(std::all_of(take.begin(), take.end(), [](float s) { return s >= -1 && s <= 1; }));
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.02f);
    EXPECT_EQ(levels.back(), 0.0f);
    EXPECT_TRUE(events.empty());

    startAndWaitForSound();
    EXPECT_FALSE(service->stopRecording().empty()) << "the input is reused for the next take";
}

TEST_F(PulseAudioCapture, UnloadingTheMicrophoneInUseInterruptsTheRecording)
{
    const QString module = loadSpareMicrophone(deviceName("usb_mic"));
    // The spare must be the default before the start, so that the module unloaded next is the one
    // being recorded from.
    pactl({"set-default-source", deviceName("usb_mic")});
    startAndWaitForSound();
    unloadModule(module);

    ASSERT_TRUE(waitForEvent());
    EXPECT_EQ(events.front(), AudioCaptureEvent::interrupted("Audio device changed"));
    EXPECT_FALSE(service->isRecording());
    EXPECT_EQ(levels.back(), 0.0f);
    // The interruption has already ended the recording, so stopping it is an error and not an
    // empty take.
    EXPECT_THROW(service->stopRecording(), AudioCaptureError);
}

TEST_F(PulseAudioCapture, ChoosingAnotherDefaultMicrophoneInterruptsTheRecording)
{
    // Loaded before the start, so that the change of default is the one thing that happens during
    // the recording.
    loadSpareMicrophone(deviceName("headset"));
    startAndWaitForSound();
    pactl({"set-default-source", deviceName("headset")});

    ASSERT_TRUE(waitForEvent());
    EXPECT_EQ(events, std::vector<AudioCaptureEvent>{AudioCaptureEvent::interrupted("Audio device changed")});
    EXPECT_FALSE(service->isRecording());

    startAndWaitForSound();
    EXPECT_TRUE(service->isRecording()) << "the next take records from the new default";
    EXPECT_FALSE(service->stopRecording().empty());
    // Recording again from the new default must not bring a second event.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(PulseAudioCapture, OtherDevicesAndVolumeChangesDoNotInterrupt)
{
    startAndWaitForSound();
    pactl({"set-source-volume", micSource, "80%"});
    pactl({"set-source-volume", micSource, "100%"});
    // A null sink brings a monitor source with it, so the list of sources changes too.
    const QString sink = loadModule({"module-null-sink", "sink_name=" + deviceName("hdmi")});
    const QString source = loadSpareMicrophone(deviceName("webcam_mic"));
    pactl({"set-default-sink", deviceName("hdmi")});
    unloadModule(source);
    unloadModule(sink);
    // TearDown restores only the default source, so the default sink is put back here.
    pactl({"set-default-sink", micSink});
    pactl({"info"});

    // The server reports in order; a buffer counted after these events shows they were seen.
    const size_t before = levels.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() > before + 10; }, 10000));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(service->isRecording());
    EXPECT_FALSE(service->stopRecording().empty());
}

TEST_F(PulseAudioCapture, MicrophoneAccessFollowsWhetherTheDefaultSourceOpens)
{
    PulseAudioMicrophoneAccess access;
    EXPECT_EQ(access.authorization(), MicrophoneAuthorization::granted);
    // -1 means no answer yet, as the callback stores 0 or 1; being atomic, it may be written from
    // another thread.
    std::atomic<int> answer{-1};
    access.requestAccess([&](bool granted) { answer = granted; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 10000));
    EXPECT_EQ(answer, 1);

    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/ellowmarch/pulse/native");
    // The same object has to notice the change, so an answer remembered from the first call would
    // fail here.
    EXPECT_EQ(access.authorization(), MicrophoneAuthorization::denied);
    AudioCaptureService withoutServer(std::make_shared<PulseAudioInput>());
    try {
        withoutServer.startRecording();
        ADD_FAILURE() << "recorded without a sound server";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.code(), AudioCaptureError::Code::invalidInputFormat);
    }
    // A variable that was not set is removed again, so later tests find the sound server as
    // before.
    if (server.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
}

} // namespace
