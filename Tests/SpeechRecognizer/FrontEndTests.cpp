/*
 * Checks the step from sound samples to log-mel frames against outside references: filter matrices
 * from a numpy archive, figures measured for a pure tone, and golden frames for synthetic tones
 * and a speech recording. Helpers unpack the archive with zlib and decode the recording by running
 * ffmpeg. Both return an empty vector on failure, which the calling tests turn into a failed
 * assertion before they use the numbers.
 */
#include "Support/Golden.h"
#include "Support/TestData.h"

#include "SpeechRecognizer/LogMelSpectrogram.h"
#include "SpeechRecognizer/MelFilterBank.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "TensorKernels/ThreadPool.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

// One array of the numpy archive (a zip of .npy files, deflated), as float32.
std::vector<float> readNpzArray(const QString& path, const QByteArray& member, std::size_t expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = file.readAll();
    const QByteArray wanted = member + ".npy";
    // Finds members by the signature of their local headers. The fixed part of a header is 30
    // bytes, followed by the name and an extra field; the loop condition makes sure the fixed part
    // can be read.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= zip.size();
         at = zip.indexOf("PK\x03\x04", at + 4)) {
        // Zip fields are little-endian and may be unaligned, so they are put together byte by
        // byte; uchar keeps bytes above 127 from being sign-extended.
        auto u16 = [&](qsizetype o) { return quint16(uchar(zip[at + o]) | uchar(zip[at + o + 1]) << 8); };
        auto u32 = [&](qsizetype o) { return quint32(u16(o)) | quint32(u16(o + 2)) << 16; };
        const quint16 method = u16(8), nameLength = u16(26), extraLength = u16(28);
        const quint32 compressed = u32(18), size = u32(22);
        if (zip.mid(at + 30, nameLength) != wanted)
            continue;
        const QByteArray body = zip.mid(at + 30 + nameLength + extraLength, compressed);
        QByteArray npy(static_cast<qsizetype>(size), '\0');
        // Method 0 means the member is stored as it is; any other is taken as deflate.
        if (method == 0) {
            npy = body;
        } else {
            z_stream stream{};
            // Negative window bits select raw deflate data, because zip members carry no zlib
            // header.
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
            stream.avail_in = static_cast<uInt>(body.size());
            stream.next_out = reinterpret_cast<Bytef*>(npy.data());
            stream.avail_out = size;
            // One call is enough, since the output buffer already has the member's full size.
            inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
        }
        // A version 1 .npy file has six magic bytes, two version bytes and the header's length at
        // offset 8. The header text therefore starts at 10 and the numbers start at 10 plus that
        // length.
        const quint16 headerLength = quint16(uchar(npy[8]) | uchar(npy[9]) << 8);
        const qsizetype dataStart = 10 + headerLength;
        // Only little-endian float32 in exactly the expected count is accepted: for 80 bins 80 *
        // 201 = 16,080 values, or 64,320 bytes.
        if (!npy.mid(10, headerLength).contains("'<f4'") || npy.size() - dataStart != qsizetype(expected * 4))
            return {};
        std::vector<float> values(expected);
        std::memcpy(values.data(), npy.constData() + dataStart, expected * 4);
        return values;
    }
    return {};
}

std::vector<float> decodeWithFfmpeg(const QString& path)
{
    QProcess ffmpeg;
    // Asks for bare 32-bit floats on standard output, one channel at 16 kHz, so the byte count
    // divided by 4 is the number of samples.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "f32le", "-ac", "1", "-ar", "16000", "-"});
    // waitForFinished also returns false when the program could not be started, so a missing
    // ffmpeg gives an empty vector too.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(static_cast<std::size_t>(raw.size()) / 4);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 4);
    return samples;
}

void expectFrames(const LogMelSpectrogram& mel, const Golden& golden, const std::string& prefix, double tolerance)
{
    // The golden file lists chosen frames by index and stores their values frame after frame, so
    // bin b of the f-th listed frame is at f * bins + b.
    const std::vector<int> frames = golden.ints(prefix + "_frames");
    const std::vector<double>& expected = golden.values(prefix + "_mel");
    ASSERT_EQ(expected.size(), frames.size() * static_cast<std::size_t>(mel.bins()));
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int b = 0; b < mel.bins(); ++b)
            ASSERT_NEAR(mel.at(b, static_cast<std::size_t>(frames[f])), expected[f * mel.bins() + b], tolerance)
                << prefix << " frame " << frames[f] << " bin " << b;
}

} // namespace

TEST(MelFilterBank, SlaneyFiltersEqualTheReferenceMatrices)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/mel_filters.npz");
    for (int bins : {80, 128}) {
        const auto reference = readNpzArray(TestData::path("whisper/mel_filters.npz"),
                                            "mel_" + QByteArray::number(bins), static_cast<std::size_t>(bins) * 201);
        ASSERT_FALSE(reference.empty()) << bins;
        const auto built = MelFilterBank::slaney(bins);
        // Keeps the largest difference, so that a mismatch gives one figure per matrix instead of
        // thousands of failures.
        double worst = 0.0;
        for (std::size_t i = 0; i < built.size(); ++i)
            worst = std::max(worst, std::fabs(double(built[i]) - reference[i]));
        EXPECT_LT(worst, 1e-8) << bins;
    }
}

TEST(LogMelSpectrogram, ToneMatchesTheMeasuredPeakAndFloor)
{
    // 1 s of a 440 Hz tone at half scale: peak and floor as measured with the reference front end.
    std::vector<float> tone(16000);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<float>(0.5 * std::sin(2 * std::acos(-1.0) * 440.0 * n / 16000.0));
    ThreadPool pool(2);
    const struct {
        int bins;
        int peakBin;
        double peak;
    } cases[] = {{80, 11, 1.438204}, {128, 18, 1.485354}};
    for (const auto& c : cases) {
        const LogMelSpectrogram mel(pool, tone.data(), tone.size(), MelFilterBank::slaney(c.bins), c.bins);
        // 16,000 samples give 100 frames, one per 160 samples, and 3,000 frames of silence are
        // appended.
        ASSERT_EQ(mel.frames(), 3100u);
        // Frame 50 lies in the middle of the tone, away from the effects at both edges.
        EXPECT_NEAR(mel.at(c.peakBin, 50), c.peak, 2e-5);
        float maximum = -100.0f, minimum = 100.0f;
        for (std::size_t t = 0; t < mel.frames(); ++t)
            for (int b = 0; b < c.bins; ++b) {
                maximum = std::max(maximum, mel.at(b, t));
                minimum = std::min(minimum, mel.at(b, t));
            }
        EXPECT_NEAR(maximum, c.peak, 2e-5);
        // The floor depends on the loudest value and lies 2 below it: for 80 bins 1.438204 - 2 =
        // -0.561796.
        EXPECT_NEAR(minimum, c.peak - 2.0, 2e-5);
        EXPECT_FLOAT_EQ(mel.at(0, 3099), minimum); // the appended silence sits on the floor
    }
}

TEST(LogMelSpectrogram, MatchesTheReferenceOnTonesAndSpeech)
{
    ThreadPool pool(2);
    const Golden golden(QStringLiteral(ELLOWMARCH_SPEECH_GOLDEN_DIR "/frontend.txt"));
    const std::vector<float> tones = SyntheticModel::goldenAudio();
    const LogMelSpectrogram mel(pool, tones.data(), tones.size(), MelFilterBank::slaney(80), 80);
    // The tones need no data file, so they are compared before the recording is required.
    expectFrames(mel, golden, "tones", 2e-4);

    ELLOWMARCH_REQUIRE_TESTDATA("whisper/jfk.flac");
    const std::vector<float> speech = decodeWithFfmpeg(TestData::path("whisper/jfk.flac"));
    // Catches a failed decode, which gives no samples, as well as a decoder that yields another
    // length than the reference had.
    ASSERT_EQ(speech.size(), static_cast<std::size_t>(golden.scalar("jfk_samples")));
    const LogMelSpectrogram speechMel(pool, speech.data(), speech.size(), MelFilterBank::slaney(80), 80);
    expectFrames(speechMel, golden, "jfk", 2e-4);
}

TEST(LogMelSpectrogram, VeryShortInputReflectsIntoSilence)
{
    ThreadPool pool(1);
    // Three samples are far fewer than the 160 that make a frame, so no frame counts as content
    // and just the appended silence remains.
    const std::vector<float> click = {0.9f, -0.4f, 0.1f};
    const LogMelSpectrogram mel(pool, click.data(), click.size(), MelFilterBank::slaney(80), 80);
    EXPECT_EQ(mel.contentFrames(), 0u);
    EXPECT_EQ(mel.frames(), 3000u);
    for (int b = 0; b < 80; ++b)
        EXPECT_TRUE(std::isfinite(mel.at(b, 0)));
}

} // namespace SpeechRecognizer
