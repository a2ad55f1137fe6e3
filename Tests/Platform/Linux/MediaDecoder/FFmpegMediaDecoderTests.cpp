/*
 * Decodes small sound and video files and compares the result with what the ffmpeg command-line
 * tool makes of them, by sample count and level instead of sample by sample. The fixture class
 * makes its files on demand in one temporary folder shared by the suite: a test asks for a name,
 * and a missing file is built, usually from a spoken WAV that is itself built the same way. Files
 * that must fail are judged by the kind of the MediaDecodingError thrown. The tools ffmpeg,
 * espeak-ng and sox must be on the search path.
 */
#include "Platform/Linux/FFmpegMediaDecoder.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <sys/resource.h>

namespace {

constexpr int rate = 16000;

// Runs a tool to its end; its standard output, or a test failure.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a tool that is not
    // installed is reported here too.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

void ffmpeg(const QStringList& arguments)
{
    // Without -nostdin the tool could read the terminal, and without -y it could stop to ask
    // before overwriting. Callers put the output path last.
    run("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A failed ASSERT leaves only this function, not the calling test. The file is flushed and
    // closed when it goes out of scope, so a decoder can read it as soon as this returns.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// The first channel at 16 kHz as the ffmpeg tool decodes it: the reference for length and level.
std::vector<float> reference(const QString& path)
{
    // The pan filter picks channel 0 instead of mixing, and f32le on the pipe is bare samples with
    // no header to skip.
    const QByteArray raw = run("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", path, "-af", "pan=mono|c0=c0", "-ar",
                                          QString::number(rate), "-f", "f32le", "pipe:1"});
    // Four bytes make a sample, so 64000 bytes give 16000 samples; the division drops an
    // incomplete one at the end. If the tool failed, the result is empty.
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Writes exactly four bytes, which is why the array is sized beforehand: 16 becomes 10 00 00
    // 00.
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A WAV file of a few dozen bytes whose list of tags names a title of 400 MB.
QByteArray wavWithHugeTag()
{
    const QByteArray pcm8BitMono8kHz = QByteArray::fromHex("01000100401f0000401f000001000800");
    // The outer sizes are larger than the 400 << 20 = 419430400 bytes claimed for the title, so
    // the claim is consistent with the chunks around it and only the real end of the file
    // contradicts it.
    return "RIFF" + le32(0x7ffffff0) + "WAVE" + "fmt " + le32(16) + pcm8BitMono8kHz + "LIST" + le32(0x7ffffff0) + "INFO"
           + "INAM" + le32(400 << 20) + "title";
}

// A tenth of a second of 8-bit mono sound whose header claims the given rate.
QByteArray wavAtRate(quint32 sampleRate)
{
    const QByteArray sound(8000, '\x90');
    // With one byte per sample and one channel, bytes per second equal samples per second, so the
    // same number is written twice.
    const QByteArray format =
        QByteArray::fromHex("01000100") + le32(sampleRate) + le32(sampleRate) + QByteArray::fromHex("01000800");
    // The 36 counts what follows the RIFF size besides the sound: 4 for WAVE, 24 for the format
    // chunk and 8 for the data chunk's header. With 8000 bytes of sound the field holds 8036.
    return "RIFF" + le32(quint32(36 + sound.size())) + "WAVE" + "fmt " + le32(16) + format + "data"
           + le32(quint32(sound.size())) + sound;
}

// The most memory the test program has held at once, in kilobytes.
long peakResidentKilobytes()
{
    // This is a high-water mark that never falls when memory is freed, so callers compare two
    // readings to see growth. Linux reports it in kilobytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Root mean square: {0.3, -0.3} gives 0.3. It ignores where the sound starts, so a small shift
// between two decodings hardly changes it.
double level(const std::vector<float>& samples)
{
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    // Without the check an empty vector would give 0 / 0, which is NaN.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Fixtures made on first use (each test program makes only those its test needs): spoken
// English in the containers and codecs people drop on the tab, and files that must fail.
class MediaDecoderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { folder = new QTemporaryDir; }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with every fixture in it.
        delete folder;
        folder = nullptr;
    }

    static QString file(const QString& name)
    {
        // A file that exists is reused, so each fixture is built once per run. A name make() does
        // not know, such as missing.wav, comes back as a path to nothing, and "." as the folder
        // itself; the failure tests rely on both.
        const QString path = folder->filePath(name);
        if (!QFileInfo::exists(path))
            make(name, path);
        return path;
    }

    // Derived fixtures call file() for their source, which may come back here; this ends at
    // speech.wav, which needs no other file.
    static void make(const QString& name, const QString& path)
    {
        const auto encode = [&](QStringList codec) {
            // The tool chooses the container from the extension of the output path.
            ffmpeg(QStringList{"-i", file("speech.wav")} + codec + QStringList{path});
        };
        // The colour source never ends by itself, so rest has to limit the length, as -shortest
        // and -t 2 do. It follows the first input and may therefore add a second one.
        const auto video = [&](const QString& colour, QStringList rest) {
            ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=" + colour + ":s=160x120:r=10"} + rest
                   + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", path});
        };
        if (name == "speech.wav")
            run("espeak-ng",
                {"-w", path, "This recording tests the decoder of audio and video files for transcription."});
        else if (name == "speech.mp3")
            encode({"-c:a", "libmp3lame", "-b:a", "64k"});
        else if (name == "speech.m4a")
            encode({"-c:a", "aac", "-b:a", "64k"});
        else if (name == "speech.ogg")
            encode({"-c:a", "libopus"});
        else if (name == "speech.flac")
            encode({"-c:a", "flac"});
        else if (name == "left.wav")
            encode({"-af", "pan=stereo|c0=c0|c1=0*c0"});
        else if (name == "right.wav")
            encode({"-af", "pan=stereo|c0=0*c0|c1=c0"});
        else if (name == "speech.mp4")
            video("blue", {"-i", file("speech.wav"), "-shortest", "-c:a", "aac", "-ac", "2", "-ar", "44100"});
        else if (name == "silent.mp4")
            video("red", {"-t", "2"});
        else if (name == "speech48k.wav")
            run("sox", {file("speech.wav"), "-r", "48000", "-c", "2", path});
        else if (name == "long.wav")
            run("sox", {file("speech.wav"), file("speech.wav"), file("speech.wav"), file("speech.wav"), path});
        else if (name == "truncated.mp3")
            writeFile(path, contents(file("speech.mp3")).chopped(contents(file("speech.mp3")).size() / 2));
        else if (name == "header-only.wav")
            writeFile(path, contents(file("speech.wav")).left(44));
        else if (name == "notes.mp3")
            writeFile(path, "These are notes, not sound.\n");
        else if (name == "empty.mp3")
            writeFile(path, "");
        else if (name == "playlist.m3u8")
            writeFile(path, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + file("speech.wav").toUtf8()
                                + "\n#EXT-X-ENDLIST\n");
        else if (name == "live.m3u8")
            writeFile(path,
                      "#EXTM3U\n#EXT-X-TARGETDURATION:1000\n#EXTINF:1000,\n" + file("speech.wav").toUtf8() + "\n");
        else if (name == "huge-tag.wav")
            writeFile(path, wavWithHugeTag());
        else if (name == "list.ffconcat")
            writeFile(path, "ffconcat version 1.0\nfile " + file("speech.wav").toUtf8() + "\n");
    }

    static QByteArray contents(const QString& path)
    {
        QFile source(path);
        return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    }

    // Returns the kind of error that decoding the path throws. Progress handler and stop token are
    // left empty.
    static MediaDecodingError::Kind failure(const QString& path)
    {
        try {
            FFmpegMediaDecoder().decode(path, rate, {}, {});
        } catch (const MediaDecodingError& error) {
            return error.kind();
        }
        // A decoding that succeeds is recorded as a failure here; the kind returned afterwards is
        // one no caller expects, so their comparison fails as well.
        ADD_FAILURE() << path.toStdString() << " decoded";
        return MediaDecodingError::Kind::cancelled;
    }

    static inline QTemporaryDir* folder = nullptr;
};

TEST_F(MediaDecoderTest, EveryContainerGivesTheFirstChannelAt16kHzWithItsLengthAndLevel)
{
    // left.wav has speech in its first channel and silence in the second, so mixing the two would
    // miss the expected level.
    for (const QString name : {"speech.wav", "speech48k.wav", "speech.mp3", "speech.m4a", "speech.ogg", "speech.flac",
                               "speech.mp4", "left.wav"}) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<float> expected = reference(file(name));
        const std::vector<float> samples = FFmpegMediaDecoder().decode(file(name), rate, {}, {});
        // Stops an empty or very short reference from agreeing with an equally empty decoding.
        ASSERT_GT(expected.size(), size_t(rate));
        // Containers differ in how much encoder delay they trim: a few dozen milliseconds.
        EXPECT_NEAR(double(samples.size()), double(expected.size()), 0.05 * rate);
        EXPECT_NEAR(level(samples), level(expected), 0.05 * level(expected));
        EXPECT_GT(level(samples), 0.05);
    }
}

TEST_F(MediaDecoderTest, AStereoFileGivesItsFirstChannelNotAMix)
{
    const auto left = FFmpegMediaDecoder().decode(file("left.wav"), rate, {}, {});
    const auto right = FFmpegMediaDecoder().decode(file("right.wav"), rate, {}, {});
    EXPECT_EQ(left.size(), right.size());
    EXPECT_GT(level(left), 0.05);
    // The first channel of right.wav is silent, so any share of the second one would show up as
    // level.
    EXPECT_LT(level(right), 1e-4);
}

TEST_F(MediaDecoderTest, TheSharedSpeechClipLastsElevenSeconds)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/jfk.flac");
    const auto samples = FFmpegMediaDecoder().decode(TestData::path("whisper/jfk.flac"), rate, {}, {});
    // 176000 samples, give or take 160, which is 10 ms.
    EXPECT_NEAR(double(samples.size()), 11.0 * rate, 0.01 * rate);
    EXPECT_NEAR(level(samples), level(reference(TestData::path("whisper/jfk.flac"))), 0.01);
}

TEST_F(MediaDecoderTest, ACutOffFileGivesWhatItHolds)
{
    const auto whole = FFmpegMediaDecoder().decode(file("speech.mp3"), rate, {}, {});
    const auto half = FFmpegMediaDecoder().decode(file("truncated.mp3"), rate, {}, {});
    // Half the bytes should give about half the sound. Multiplying before dividing matters in
    // integers: 80000 samples give bounds of 24000 and 56000, while 3 / 10 alone would be 0.
    EXPECT_GT(half.size(), whole.size() * 3 / 10);
    EXPECT_LT(half.size(), whole.size() * 7 / 10);
}

TEST_F(MediaDecoderTest, FilesWithoutSoundOrNotMediaFailWithTheirReason)
{
    using Kind = MediaDecodingError::Kind;
    // The playlists and the concat list point to a speech.wav that decodes well, so a decoder that
    // followed them would succeed and fail the test.
    const std::vector<std::pair<QString, Kind>> cases = {
        {"silent.mp4", Kind::noAudio},        {"header-only.wav", Kind::noAudio}, {"notes.mp3", Kind::unsupported},
        {"empty.mp3", Kind::unsupported},     {"missing.wav", Kind::unreadable},  {".", Kind::unreadable},
        {"playlist.m3u8", Kind::unsupported}, {"live.m3u8", Kind::unsupported},   {"list.ffconcat", Kind::unsupported},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(failure(file(name)), kind) << name.toStdString();

    // Checks only the message; that a missing file throws at all is already checked by the loop
    // above.
    try {
        FFmpegMediaDecoder().decode(file("missing.wav"), rate, {}, {});
    } catch (const MediaDecodingError& error) {
        EXPECT_EQ(error.message(), "No such file or directory");
    }
}

TEST_F(MediaDecoderTest, ASizeTheFileCannotHoldIsNotAllocated)
{
    // The fixture is built before the first reading, so building it does not count as growth.
    const QString path = file("huge-tag.wav");
    const long before = peakResidentKilobytes();
    EXPECT_EQ(failure(path), MediaDecodingError::Kind::unsupported);
    // The limit is 100 MB, a quarter of what the tag claims.
    EXPECT_LT(peakResidentKilobytes() - before, 100 * 1024);
}

// A rate far beyond any recording's would make the resampler spend seconds and hundreds of
// megabytes on its filter before the first sample.
TEST_F(MediaDecoderTest, OnlyRatesRecordingsAreMadeAtAreResampled)
{
    // The accepted rates are the two ends of the range, and 999 and 768001 lie one step outside
    // it.
    const struct {
        quint32 sampleRate;
        bool accepted;
    } cases[] = {{1000, true}, {768000, true}, {999, false}, {768001, false}, {1073749760, false}};
    for (const auto& [sampleRate, accepted] : cases) {
        SCOPED_TRACE(sampleRate);
        const QString path = folder->filePath(QStringLiteral("rate-%1.wav").arg(sampleRate));
        writeFile(path, wavAtRate(sampleRate));
        // The 8000 samples become 128000 at a claimed 1000 Hz and about 167 at 768000 Hz; the
        // tolerance of 2 covers rounding.
        if (accepted)
            EXPECT_NEAR(double(FFmpegMediaDecoder().decode(path, rate, {}, {}).size()), 8000.0 * rate / sampleRate, 2);
        else
            EXPECT_EQ(failure(path), MediaDecodingError::Kind::converterUnavailable);
    }
}

TEST_F(MediaDecoderTest, ProgressRisesToTheEndAndAStopEndsTheDecoding)
{
    std::vector<double> fractions;
    FFmpegMediaDecoder().decode(file("long.wav"), rate, [&](double fraction) { fractions.push_back(fraction); }, {});
    ASSERT_GE(fractions.size(), 10u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);

    std::stop_source stop;
    int reports = 0;
    // The stop is requested from inside a progress report, so it reaches a decoding that is under
    // way.
    const auto stopAtAQuarter = [&](double fraction) {
        ++reports;
        if (fraction >= 0.25)
            stop.request_stop();
    };
    try {
        FFmpegMediaDecoder().decode(file("long.wav"), rate, stopAtAQuarter, stop.get_token());
        FAIL() << "not stopped";
    } catch (const MediaDecodingError& error) {
        EXPECT_EQ(error.kind(), MediaDecodingError::Kind::cancelled);
    }
    // Fewer reports than the full run made show that decoding ended early instead of throwing only
    // after the last sample.
    EXPECT_LT(reports, int(fractions.size()));
}

} // namespace
