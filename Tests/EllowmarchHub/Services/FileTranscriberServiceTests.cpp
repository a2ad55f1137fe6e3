/*
 * These tests load a file through loadAudioSamples and turn text into subtitles with generateSRT.
 * The fake decoder supplies samples, progress steps or an error for one path, and the tests
 * compare what comes back, the exception raised and the log. Error texts depend on the preferred
 * languages, which are shared by the whole process, so the fixture sets them to English before
 * each of its tests and clears them afterwards. The subtitle test needs neither decoder nor
 * language and runs without the fixture.
 */
#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Services/FileTranscriberService.h"
#include "Platform/Testing/FakeMediaDecoder.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace FileTranscriberService;

class FileTranscriberServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        PreferredLanguages::setOverride(QStringList{"en"});
        // The file stays empty because the samples come from the fake. It only has to exist, since
        // a missing path fails with fileNotFound before the decoder is asked.
        QFile file(audio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    QTemporaryDir folder;
    // Initialised from folder, so it must stay declared after it: members are constructed in
    // declaration order.
    const QString audio = folder.filePath("interview.m4a");
    FakeMediaDecoder decoder;
    InMemoryLogStore log;
};

TEST_F(FileTranscriberServiceTest, DecodesToSamplesWithTheirDurationAndLogsIt)
{
    // The duration follows from the sample count at 16000 samples a second: 160000 / 16000 = 10.0.
    decoder.setSamples(audio, std::vector<float>(160000, 0.25f));
    const DecodedAudio decoded = loadAudioSamples(audio);
    EXPECT_EQ(decoded.samples.size(), 160000u);
    EXPECT_DOUBLE_EQ(decoded.duration, 10.0);
    EXPECT_EQ(log.messages("FileTranscriber"),
              QStringList{"Datei <private> erfolgreich dekodiert: 160000 Samples (10.0s)."});

    // Eight samples last 8 / 16000 = 0.0005 seconds, so a duration rounded to milliseconds or to
    // the log's single decimal would fail here.
    decoder.setSamples(audio, std::vector<float>(8, 0.0f));
    EXPECT_DOUBLE_EQ(loadAudioSamples(audio).duration, 0.0005);
}

TEST_F(FileTranscriberServiceTest, AMissingFileFailsBeforeAnythingIsDecoded)
{
    try {
        loadAudioSamples(folder.filePath("gone.wav"));
        FAIL() << "no error";
    } catch (const TranscriberError& error) {
        EXPECT_EQ(error.kind(), TranscriberError::Kind::fileNotFound);
    }
    // An empty request list shows that the path was checked first, and the empty log that this
    // failure reaches the caller only as an exception.
    EXPECT_TRUE(decoder.requests().isEmpty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileTranscriberServiceTest, DecoderFailuresBecomeTheErrorsTheTabShowsInTheUsersLanguage)
{
    using Kind = MediaDecodingError::Kind;
    // The decoder's own detail is handled differently by kind. It is the whole reason for
    // unreadable, is dropped for unsupported in favour of a fixed sentence, and is put in brackets
    // for conversionFailed when there is one. noAudio gives the same sentence as emptyAudio,
    // without the "Audio decoding failed" prefix.
    const struct {
        const char* language;
        MediaDecodingError failure;
        QString description;
    } cases[] = {
        {"en", MediaDecodingError(Kind::unreadable, "Permission denied"), "Audio decoding failed: Permission denied"},
        {"en", MediaDecodingError(Kind::unsupported, "Invalid data found when processing input"),
         "Audio decoding failed: the file is not an audio or video file that can be read"},
        {"de", MediaDecodingError(Kind::unsupported, "Invalid data found when processing input"),
         "Audio-Dekodierung fehlgeschlagen: die Datei ist keine lesbare Audio- oder Videodatei"},
        {"en", MediaDecodingError(Kind::noAudio), "The file does not contain a valid audio track."},
        {"de", MediaDecodingError(Kind::converterUnavailable),
         "Audio-Dekodierung fehlgeschlagen: der Audio-Konverter ließ sich nicht einrichten"},
        {"en", MediaDecodingError(Kind::conversionFailed), "Audio decoding failed: the conversion failed"},
        {"de", MediaDecodingError(Kind::conversionFailed, "Invalid argument"),
         "Audio-Dekodierung fehlgeschlagen: die Umwandlung schlug fehl (Invalid argument)"},
        {"en", MediaDecodingError(Kind::tooLong), "Audio decoding failed: the audio is too long to be held in memory"},
    };
    for (const auto& c : cases) {
        PreferredLanguages::setOverride(QStringList{c.language});
        decoder.setError(audio, c.failure);
        try {
            loadAudioSamples(audio);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.description.toStdString();
        } catch (const TranscriberError& error) {
            EXPECT_EQ(error.errorDescription(), c.description);
        }
    }
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileTranscriberServiceTest, ErrorTextsFollowTheInterfaceLanguage)
{
    const std::vector<std::tuple<TranscriberError, QString, QString>> cases = {
        {TranscriberError::decodingFailed("Invalid argument"), "Audio decoding failed: Invalid argument",
         "Audio-Dekodierung fehlgeschlagen: Invalid argument"},
        {TranscriberError::fileNotFound(), "The selected file could not be found.",
         "Die ausgewählte Datei konnte nicht gefunden werden."},
        {TranscriberError::emptyAudio(), "The file does not contain a valid audio track.",
         "Die Datei enthält keine gültigen Audiospuren."},
    };
    for (const auto& [error, english, german] : cases) {
        // The first language decides, with its region ignored: "en-GB" before "de" gives English
        // and "de-AT" gives German. One error object yields both texts, so the language is looked
        // up when the description is asked for, not when the error is made.
        PreferredLanguages::setOverride(QStringList{"en-GB", "de"});
        EXPECT_EQ(error.errorDescription(), english);
        PreferredLanguages::setOverride(QStringList{"de-AT"});
        EXPECT_EQ(error.errorDescription(), german);
    }
}

TEST_F(FileTranscriberServiceTest, ProgressAndStopReachTheDecoder)
{
    decoder.setSamples(audio, std::vector<float>(16000, 0.0f));
    decoder.setProgressSteps({0.25, 0.5, 1.0});
    std::vector<double> reported;
    loadAudioSamples(audio, [&](double fraction) { reported.push_back(fraction); });
    EXPECT_EQ(reported, (std::vector<double>{0.25, 0.5, 1.0}));

    std::stop_source stop;
    // The first run left three fractions here, which would hide how many the cancelled run
    // reports.
    reported.clear();
    try {
        loadAudioSamples(
            audio,
            [&](double fraction) {
                reported.push_back(fraction);
                // Stopping from inside the first callback makes the outcome exact: 0.25 is
                // reported, then the decoder gives up before 0.5. The cancellation arrives as a
                // MediaDecodingError, not as a TranscriberError like the other decoder failures.
                stop.request_stop();
            },
            stop.get_token());
        FAIL() << "not cancelled";
    } catch (const MediaDecodingError& error) {
        EXPECT_EQ(error.kind(), MediaDecodingError::Kind::cancelled);
    }
    EXPECT_EQ(reported, std::vector<double>{0.25});
}

TEST(FileTranscriberSubtitles, CuesShareTheDurationEquallyWithTruncatedTimes)
{
    // Text is split at full stops, question marks, exclamation marks and line ends; pieces are
    // trimmed and empty ones dropped. Each of n cues lasts duration / n, so 10 seconds over three
    // puts the second boundary at 6.6666, cut to 6,666 and not rounded up. A dot inside a number
    // splits too, and hours may pass 99. Text without any piece becomes one untrimmed cue of five
    // seconds, whatever the duration.
    const std::vector<std::tuple<QString, double, QString>> cases = {
        {"Hallo Welt. Wie geht es? Gut!", 9.0,
         "1\n00:00:00,000 --> 00:00:03,000\nHallo Welt\n\n"
         "2\n00:00:03,000 --> 00:00:06,000\nWie geht es\n\n"
         "3\n00:00:06,000 --> 00:00:09,000\nGut\n\n"},
        {"One. Two. Three.", 10.0,
         "1\n00:00:00,000 --> 00:00:03,333\nOne\n\n"
         "2\n00:00:03,333 --> 00:00:06,666\nTwo\n\n"
         "3\n00:00:06,666 --> 00:00:10,000\nThree\n\n"},
        {"Version 2.5 ist da", 4.0,
         "1\n00:00:00,000 --> 00:00:02,000\nVersion 2\n\n"
         "2\n00:00:02,000 --> 00:00:04,000\n5 ist da\n\n"},
        {"  first line \n\n second line\r\n", 2.0,
         "1\n00:00:00,000 --> 00:00:01,000\nfirst line\n\n"
         "2\n00:00:01,000 --> 00:00:02,000\nsecond line\n\n"},
        {"A long talk", 3725.4567, "1\n00:00:00,000 --> 01:02:05,456\nA long talk\n\n"},
        {"Days", 360000.0, "1\n00:00:00,000 --> 100:00:00,000\nDays\n\n"},
        {"", 42.0, "1\n00:00:00,000 --> 00:00:05,000\n\n"},
        {" ... ?! \n", 1.0, "1\n00:00:00,000 --> 00:00:05,000\n ... ?! \n\n"},
    };
    for (const auto& [text, duration, srt] : cases)
        EXPECT_EQ(generateSRT(text, duration), srt) << text.toStdString();
}

} // namespace
