/*
 * Checks the two static operations of VADService on plain sample vectors, first with synthetic
 * input and then with recorded speech. hasSpeech() is probed frame by frame through a table of
 * cases, trimSilence() through the exact slice of the take that must survive. The helpers build
 * takes whose expected result can be worked out by hand, and both operations get the same
 * dictation thresholds and padding from the constants below. The last two tests feed the trimmed
 * result back into hasSpeech(), so that trimming cannot cost a recording its speech.
 */
#include "CoreAudioEngine/Fixtures/SpeechFixture.h"
#include "CoreAudioEngine/VADService.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <limits>

namespace {

constexpr float dictationTrimThreshold = 0.006f;
constexpr float dictationSpeechThreshold = 0.008f;
constexpr double dictationPadding = 0.15;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Frames of 512 samples of one constant value each.
std::vector<float> frames(std::initializer_list<float> values, size_t frameSize = 512)
{
    std::vector<float> samples;
    for (float value : values)
        samples.insert(samples.end(), frameSize, value);
    return samples;
}

// One row of the hasSpeech() table. The name is printed when the row fails, since the loop has a
// single expectation for all rows.
struct SpeechCase {
    const char* name;
    std::vector<float> samples;
    float threshold;
    bool speech;
};

TEST(VADService, SpeechNeedsThreeLoudFramesWithoutTwoQuietOnesInARow)
{
    const float loud = 0.01f;
    // The quiet frames between loud ones decide the result. Loud, quiet, loud, loud counts three
    // loud frames, because one quiet frame is forgiven; a second quiet frame in a row sets the
    // count back to zero, so two loud ones after it are too few. The rows with 0.5 show that the
    // level is a root mean square: a mean square would be 0.25 and could not exceed 0.4999.
    const std::vector<SpeechCase> cases = {
        {"empty", {}, dictationSpeechThreshold, false},
        {"1536 loud samples", std::vector<float>(1536, loud), dictationSpeechThreshold, true},
        {"1535: the short third frame is loud too", std::vector<float>(1535, loud), dictationSpeechThreshold, true},
        {"1024 loud samples", std::vector<float>(1024, loud), dictationSpeechThreshold, false},
        {"loud quiet loud loud", frames({loud, 0, loud, loud}), dictationSpeechThreshold, true},
        {"loud quiet quiet loud loud", frames({loud, 0, 0, loud, loud}), dictationSpeechThreshold, false},
        {"loud quiet quiet loud loud loud", frames({loud, 0, 0, loud, loud, loud}), dictationSpeechThreshold, true},
        {"energy equal to the threshold is quiet", frames({0.5f, 0.5f, 0.5f}), 0.5f, false},
        {"just above the threshold", frames({0.5f, 0.5f, 0.5f}), 0.4999f, true},
        {"0.007 is loud for the trim threshold", frames({0.007f, 0.007f, 0.007f}), dictationTrimThreshold, true},
        {"0.007 is quiet for the speech threshold", frames({0.007f, 0.007f, 0.007f}), dictationSpeechThreshold, false},
        {"a NaN frame is quiet", frames({loud, nan, loud, loud}), dictationSpeechThreshold, true},
        {"two NaN frames reset the count", frames({loud, nan, nan, loud, loud}), dictationSpeechThreshold, false},
        {"negative samples count by their square", frames({-loud, -loud, -loud}), dictationSpeechThreshold, true},
    };
    for (const SpeechCase& c : cases)
        EXPECT_EQ(VADService::hasSpeech(c.samples, c.threshold), c.speech) << c.name;
}

// Quiet samples that still tell their position: far below every threshold.
std::vector<float> quietTake(size_t count)
{
    std::vector<float> samples(count);
    // The slope gives each sample its own value, so a slice shifted by one sample would not
    // compare equal. At 64000 samples the largest value is about 0.00064, roughly a tenth of the
    // trim threshold.
    for (size_t i = 0; i < count; ++i)
        samples[i] = float(i) * 1e-8f;
    return samples;
}

void makeLoud(std::vector<float>& samples, size_t start, size_t end, float value = 0.1f)
{
    // The range is half open, and end must not exceed the size of the vector.
    std::fill(samples.begin() + long(start), samples.begin() + long(end), value);
}

// One row of the trimming table. Loud ranges and the kept range are half-open sample positions;
// the padding is in seconds.
struct TrimCase {
    const char* name;
    size_t length;
    std::vector<std::pair<size_t, size_t>> loudRanges;
    double padding;
    size_t keptStart;
    size_t keptEnd;
};

TEST(VADService, TrimKeepsTheLoudFramesAndTheirMarginInsideTheTake)
{
    const InMemoryLogStore log;
    // At 16000 Hz the rows work with frames of 320 samples, and a padding of 0.15 s is 2400
    // samples. A loud frame from 16000 to 16320 therefore keeps 13600 to 18720. At either end of
    // the take the margin is cut off, as in 0 to 2720. A padding of 0.00009 s is 1.44 samples and
    // becomes 1.
    const std::vector<TrimCase> cases = {
        {"one loud frame in the middle", 48000, {{16000, 16320}}, dictationPadding, 13600, 18720},
        {"loudness inside a frame extends to its edges", 48000, {{16100, 16110}}, 0.0, 16000, 16320},
        {"loud first frame", 48000, {{0, 320}}, dictationPadding, 0, 2720},
        {"loud last frame", 48000, {{47680, 48000}}, dictationPadding, 45280, 48000},
        {"short loud last frame", 48100, {{48000, 48100}}, dictationPadding, 45600, 48100},
        {"quiet between two loud stretches stays",
         64000,
         {{8000, 8320}, {40000, 40320}},
         dictationPadding,
         5600,
         42720},
        {"the margin is truncated", 48000, {{16000, 16320}}, 0.00009, 15999, 16321},
        {"a negative padding counts as none", 48000, {{16000, 16320}}, -0.5, 16000, 16320},
    };
    for (const TrimCase& c : cases) {
        std::vector<float> samples = quietTake(c.length);
        for (auto [start, end] : c.loudRanges)
            makeLoud(samples, start, end, 0.5f);
        // Cut from the finished take, loud ranges included, so the comparison covers position and
        // content and not just the length.
        const std::vector<float> expected(samples.begin() + long(c.keptStart), samples.begin() + long(c.keptEnd));
        EXPECT_EQ(VADService::trimSilence(samples, 16000, dictationTrimThreshold, c.padding), expected) << c.name;
    }
}

TEST(VADService, TrimReturnsTheInputWhenNothingIsLoudOrNothingIsCut)
{
    // Created ahead of the calls, because the expectations below read what those calls logged.
    InMemoryLogStore log;
    EXPECT_TRUE(VADService::trimSilence({}, 16000, dictationTrimThreshold, dictationPadding).empty());
    const std::vector<float> quiet = quietTake(48000);
    EXPECT_EQ(VADService::trimSilence(quiet, 16000, dictationTrimThreshold, dictationPadding), quiet);
    std::vector<float> middling = quietTake(48000);
    // 0.007 lies between the two thresholds: loud for 0.006, quiet for 0.008. With the higher one
    // no frame counts, so the take comes back whole.
    makeLoud(middling, 16000, 16320, 0.007f);
    EXPECT_EQ(VADService::trimSilence(middling, 16000, dictationSpeechThreshold, dictationPadding), middling)
        << "loud only for the lower threshold";
    EXPECT_TRUE(log.messages("VADService").isEmpty()) << "no line when nothing is loud";

    // Every frame is loud here, so the margins have nothing to add and the length stays 3000. The
    // line is logged even so, which sets this result apart from the silent takes above.
    const std::vector<float> loud(3000, 0.2f);
    EXPECT_EQ(VADService::trimSilence(loud, 16000, dictationTrimThreshold, dictationPadding), loud);
    EXPECT_EQ(log.messages("VADService"), QStringList{"VAD: Audio von 3000 auf 3000 Samples getrimmt."});
}

TEST(VADService, RecordedSpeechPassesAndItsQuietSurroundingIsTrimmed)
{
    const InMemoryLogStore log;
    QTemporaryDir folder;
    const QString wav = folder.filePath("speech.wav");
    ASSERT_TRUE(SpeechFixture::speak("Please write this down, it is a dictation test.", wav));
    const std::vector<float> speech = SpeechFixture::decode(wav);
    ASSERT_GT(speech.size(), 16000u);

    // One second of room noise before, one and a half after.
    std::vector<float> take;
    // A fixed seed makes the noise the same on each run, so the size limits below do not depend on
    // chance.
    uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits of the seed give a value from 0 up to 1, which is moved and scaled to
        // between -0.002 and 0.002. Even the peaks stay below the trim threshold of 0.006.
        return (float(seed >> 8) / float(1u << 24) - 0.5f) * 0.004f;
    };
    for (int i = 0; i < 16000; ++i)
        take.push_back(noise());
    take.insert(take.end(), speech.begin(), speech.end());
    for (int i = 0; i < 24000; ++i)
        take.push_back(noise());

    // The leading noise is judged alone first; if it passed as speech, the checks on the trimmed
    // take would prove nothing.
    const std::vector<float> silence(take.begin(), take.begin() + 16000);
    EXPECT_FALSE(VADService::hasSpeech(silence, dictationSpeechThreshold));
    const std::vector<float> trimmed = VADService::trimSilence(take, 16000, dictationTrimThreshold, dictationPadding);
    EXPECT_TRUE(VADService::hasSpeech(trimmed, dictationSpeechThreshold));
    // The tool pads its speech with a little quiet of its own, which goes too.
    EXPECT_LE(trimmed.size(), speech.size() + 2 * 2400 + 640);
    // The lower limit leaves room for the quiet at the ends of the recording. The upper limits
    // allow a margin of 2400 samples and one frame of 320 on each side, so of the 40000 noise
    // samples at least 34560 must go.
    EXPECT_GE(trimmed.size(), speech.size() * 3 / 4);
    EXPECT_LT(trimmed.size(), take.size() - 30000);
}

TEST(VADService, TheReferenceRecordingHoldsSpeech)
{
    const InMemoryLogStore log;
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/jfk.flac");
    const std::vector<float> samples = SpeechFixture::decode(TestData::path("whisper/jfk.flac"));
    ASSERT_GT(samples.size(), 10u * 16000u);
    const std::vector<float> trimmed =
        VADService::trimSilence(samples, 16000, dictationTrimThreshold, dictationPadding);
    EXPECT_FALSE(trimmed.empty());
    EXPECT_LE(trimmed.size(), samples.size());
    EXPECT_TRUE(VADService::hasSpeech(trimmed, dictationSpeechThreshold));
    // The same length in zeros must fail, so the result above comes from the content of the
    // recording and not from its duration.
    EXPECT_FALSE(VADService::hasSpeech(std::vector<float>(samples.size(), 0.0f), dictationSpeechThreshold));
}

} // namespace
