/*
 * Follows a transcription run from choosing or dropping a file, through decoding and the speech
 * engine, to the shown, copied or exported text. Fakes stand in for the decoder, the dialogs and
 * the pasteboard, and a virtual scheduler takes the place of the clock, so a test decides how far
 * a run gets. processFile starts a run and sets the status at once; runUntilIdle then carries it
 * to the engine's wait, and advance or runAll takes it further. Files must exist on disk, but
 * their sound comes from the fake decoder, looked up by path.
 */
#include "Base/PreferredLanguages.h"
#include "Base/Sleep.h"
#include "EllowmarchHub/FileTranscriber/FileDropZone.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberDropView.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Services/FileTranscriberService.h"
#include "LocalInference/WhisperEngineError.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeMediaDecoder.h"
#include "Platform/Testing/FakeOpenPanel.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeSavePanel.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A speech engine whose transcription takes `seconds` of virtual time and gives `text`,
// or fails the way the test says.
struct ScriptedEngine {
    QString text = "Hello there. How are you?";
    double seconds = 1;
    // Makes the preparing step throw, so that a run fails before its transcription starts.
    bool failPreparation = false;
    // Counted when a transcription starts, before its wait, so a run cancelled during the wait
    // counts as well.
    int transcriptions = 0;

    // The lambdas hold a pointer to this object, which therefore must outlive the engine and its
    // unfinished runs. The fields are read as a run proceeds, so a test can change them between
    // runs without building a new model.
    FileTranscriberViewModel::SpeechEngine engine()
    {
        return {[this]() -> Async<> {
                    if (failPreparation)
                        throw WhisperEngineError(WhisperEngineError::modelNotReady);
                    co_return;
                },
                [this](std::vector<float>) -> Async<QString> {
                    ++transcriptions;
                    // The coroutine is suspended here, which is the point where tests cancel a run
                    // or destroy the model.
                    co_await sleepFor(seconds);
                    co_return text;
                }};
    }
};

class FileTranscriberTest : public testing::Test {
protected:
    FileTranscriberTest()
    {
        // Has to come before a test starts a run, whose waits go by this scheduler's clock.
        scheduler.makeMain();
        PreferredLanguages::setOverride(QStringList{"en"});
    }
    ~FileTranscriberTest() override { PreferredLanguages::setOverride(std::nullopt); }

    // A file that exists, whose sound the fake decoder gives as `seconds` of silence.
    QString audioFile(const QString& name, double seconds)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // One second is 16000 samples, so 2.5 seconds are 40000. The file itself stays empty, and
        // the model's duration comes from these samples.
        decoder.setSamples(path, std::vector<float>(static_cast<size_t>(seconds * 16000), 0.f));
        return path;
    }

    // The caller owns the returned object; the tests put it in a unique_ptr.
    static QMimeData* files(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

    QString readFile(const QString& path) const
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, which fails a comparison with the expected
        // text.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared first, so it is destroyed after the other members.
    VirtualScheduler scheduler;
    InMemoryLogStore log;
    FakeMediaDecoder decoder;
    FakePasteboard pasteboard;
    FakeDesktopAppearance desktop;
    QTemporaryDir folder;
    ScriptedEngine speech;
};

TEST_F(FileTranscriberTest, TextsUseOneDecimalWithAPointAndKeepTheSourceExtension)
{
    struct Case {
        const char* language;
        const char* initial;
        const char* transcribing;
        const char* header;
        const char* textName;
    };
    const Case cases[] = {
        {"en", "Drop an audio or video file here or choose one", "Transcribing 65.0s audio with Whisper...",
         "Transcript (12.3 s of audio):", "talk.mov_Transcript.txt"},
        {"de", "Ziehe eine Audio-/Videodatei hierher oder wähle sie aus", "Transkribiere 65.0s Audio mit Whisper...",
         "Transkript (12.3 s Audio):", "talk.mov_Transkript.txt"},
    };
    for (const Case& c : cases) {
        PreferredLanguages::setOverride(QStringList{c.language});
        EXPECT_EQ(FileTranscriberViewModel::initialStatus(), QString::fromUtf8(c.initial));
        // 65 is written as 65.0 and 12.34 as 12.3, with a point in German as well, where a format
        // that follows the locale would put a comma.
        EXPECT_EQ(FileTranscriberViewModel::transcribingStatus(65), c.transcribing);
        EXPECT_EQ(FileTranscriberDropView::transcriptHeaderText(12.34), c.header);
        EXPECT_EQ(FileTranscriberViewModel::defaultTextName("talk.mov"), c.textName);
        // The subtitle file's name does not follow the language: both cases expect the same one.
        EXPECT_EQ(FileTranscriberViewModel::defaultSubtitleName("talk.mov"), "talk.mov_Untertitel.srt");
    }
}

TEST_F(FileTranscriberTest, ARunReadsTranscribesAndKeepsTheTranscriptWithItsDuration)
{
    FileTranscriberViewModel model(speech.engine());
    EXPECT_EQ(model.statusText(), FileTranscriberViewModel::initialStatus());
    EXPECT_EQ(model.transcribedText(), "");
    EXPECT_EQ(model.audioDuration(), 0);

    // The file name and the first status are set within this call; the scheduler has not run yet
    // when the next lines look.
    ASSERT_TRUE(model.processFile(audioFile("interview.m4a", 2.5)));
    EXPECT_TRUE(model.isTranscribing());
    EXPECT_EQ(model.fileName(), "interview.m4a");
    EXPECT_EQ(model.statusText(), "Reading interview.m4a...");
    // Runs what is ready without moving the clock, so the run stops in the engine's one-second
    // wait.
    scheduler.runUntilIdle();
    EXPECT_EQ(model.statusText(), "Transcribing 2.5s audio with Whisper...");
    EXPECT_TRUE(model.isTranscribing());
    // One second is the scripted transcription time; the work that becomes due is then run to its
    // end.
    scheduler.advance(1);
    scheduler.runUntilIdle();
    EXPECT_FALSE(model.isTranscribing());
    EXPECT_EQ(model.statusText(), "Transcription completed successfully!");
    EXPECT_EQ(model.transcribedText(), "Hello there. How are you?");
    EXPECT_DOUBLE_EQ(model.audioDuration(), 2.5);
}

TEST_F(FileTranscriberTest, AFailedRunShowsTheErrorAndKeepsTheEarlierTranscript)
{
    FileTranscriberViewModel model(speech.engine());
    model.processFile(audioFile("first.wav", 1));
    scheduler.runAll();
    ASSERT_EQ(model.transcribedText(), "Hello there. How are you?");

    const QString broken = folder.filePath("broken.mp4");
    // The file is created so that the run does not fail for a missing file but in the decoder.
    QFile(broken).open(QIODevice::WriteOnly);
    decoder.setError(broken, MediaDecodingError(MediaDecodingError::Kind::noAudio));
    model.processFile(broken);
    scheduler.runAll();
    // The decoder's noAudio error reaches the user as the service's emptyAudio.
    EXPECT_EQ(model.statusText(),
              "Error: " + FileTranscriberService::TranscriberError::emptyAudio().errorDescription());
    EXPECT_EQ(model.fileName(), "broken.mp4");
    EXPECT_EQ(model.transcribedText(), "Hello there. How are you?");
    // Text and duration both stay from the first run, though the file name is already the new one.
    EXPECT_DOUBLE_EQ(model.audioDuration(), 1);

    PreferredLanguages::setOverride(QStringList{"de"});
    // This file is never created, so the run fails because it is missing. The language changed in
    // between, and the same model reports the error in German.
    model.processFile(folder.filePath("missing.wav"));
    scheduler.runAll();
    EXPECT_EQ(model.statusText(),
              "Fehler: " + FileTranscriberService::TranscriberError::fileNotFound().errorDescription());

    speech.failPreparation = true;
    // File and sound are in order here, so the error comes from preparing the engine.
    model.processFile(audioFile("third.wav", 1));
    scheduler.runAll();
    EXPECT_EQ(model.statusText(),
              "Fehler: " + WhisperEngineError(WhisperEngineError::modelNotReady).errorDescription());
    EXPECT_FALSE(model.isTranscribing());
}

TEST_F(FileTranscriberTest, AnEmptyTranscriptionSucceedsAndLeavesTheCardsInPlace)
{
    speech.text = "";
    FileTranscriberDropView view(speech.engine());
    view.viewModel().processFile(audioFile("quiet.wav", 1));
    scheduler.runAll();
    EXPECT_EQ(view.viewModel().statusText(), "Transcription completed successfully!");
    // An empty result counts as success, but the view treats it as no transcript and keeps the
    // cards.
    EXPECT_TRUE(view.areInfoCardsShown());
    EXPECT_FALSE(view.isTranscriptShown());
}

TEST_F(FileTranscriberTest, DropsTakeTheFirstLocalFileAndNothingWhileARunIsGoing)
{
    FileTranscriberDropView view(speech.engine());
    FileDropZone& zone = view.dropZone();

    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("just text");
    // Neither plain text nor a web address is a local file, so both drops are refused and the
    // status stays as it was.
    EXPECT_FALSE(zone.handleDrop(*text));
    std::unique_ptr<QMimeData> web(new QMimeData);
    web->setUrls({QUrl("https://example.com/a.mp3")});
    EXPECT_FALSE(zone.handleDrop(*web));
    EXPECT_EQ(view.viewModel().statusText(), FileTranscriberViewModel::initialStatus());

    const QString first = audioFile("first.wav", 1);
    const QString second = audioFile("second.wav", 1);
    std::unique_ptr<QMimeData> both(files({first, second}));
    EXPECT_TRUE(zone.handleDrop(*both));
    EXPECT_EQ(view.viewModel().fileName(), "first.wav");
    // Progress shows as soon as the drop is handled, before the scheduler runs.
    EXPECT_TRUE(view.isProgressShown());
    EXPECT_EQ(view.zoneSymbol().symbol(), "waveform");

    // The first run has started but not finished, so this drop is refused and not queued.
    std::unique_ptr<QMimeData> during(files({second}));
    EXPECT_FALSE(zone.handleDrop(*during));
    EXPECT_EQ(view.viewModel().fileName(), "first.wav");
    scheduler.runAll();
    // One request and one transcription after all work has run: the second file was not picked up
    // later either.
    EXPECT_EQ(decoder.requests(), QStringList{first});
    EXPECT_EQ(speech.transcriptions, 1);
    EXPECT_EQ(view.zoneSymbol().symbol(), "arrow.down.doc");
    EXPECT_FALSE(view.isProgressShown());
}

TEST_F(FileTranscriberTest, ACancelledRunEndsAtOnceAndItsResultIsDropped)
{
    // Long enough for the cancel to fall inside the engine's wait.
    speech.seconds = 30;
    FileTranscriberViewModel model(speech.engine());
    model.processFile(audioFile("long.mov", 60));
    scheduler.runUntilIdle();
    ASSERT_TRUE(model.isTranscribing());
    model.cancel();
    EXPECT_FALSE(model.isTranscribing());
    EXPECT_EQ(model.statusText(), "Transcription cancelled.");
    // Lets the remaining 30 seconds pass, so that a late result would arrive now and overwrite the
    // status if it were not dropped.
    scheduler.runAll();
    EXPECT_EQ(model.transcribedText(), "");
    EXPECT_EQ(model.statusText(), "Transcription cancelled.");

    // A new run may start at once.
    speech.seconds = 1;
    EXPECT_TRUE(model.processFile(audioFile("short.wav", 1)));
    scheduler.runAll();
    EXPECT_EQ(model.transcribedText(), "Hello there. How are you?");
}

TEST_F(FileTranscriberTest, AModelDestroyedDuringARunDropsTheResult)
{
    auto model = std::make_unique<FileTranscriberViewModel>(speech.engine());
    model->processFile(audioFile("a.wav", 1));
    scheduler.runUntilIdle();
    // The run is waiting in the engine at this moment. The fixture's speech object lives on, so
    // when the wait ends just the model is gone.
    model.reset();
    scheduler.runAll();
    EXPECT_EQ(speech.transcriptions, 1);
}

TEST_F(FileTranscriberTest, TheViewShowsTheTranscriptAndItsButtonsOnlyWithATranscript)
{
    FileTranscriberDropView view(speech.engine());
    EXPECT_TRUE(view.areInfoCardsShown());
    EXPECT_FALSE(view.isTranscriptShown());
    EXPECT_EQ(view.zoneSymbol().symbol(), "arrow.down.doc");
    // Asks isHidden and not isVisible, because the view itself is never shown and isVisible would
    // be false for its children regardless.
    EXPECT_FALSE(view.chooseButton().isHidden());

    view.viewModel().processFile(audioFile("memo.m4a", 12.34));
    scheduler.runAll();
    EXPECT_TRUE(view.isTranscriptShown());
    EXPECT_FALSE(view.areInfoCardsShown());
    EXPECT_EQ(view.transcriptHeader().text(), "Transcript (12.3 s of audio):");
    EXPECT_EQ(view.transcriptFileName().text(), "memo.m4a");
    EXPECT_EQ(view.transcript().toPlainText(), "Hello there. How are you?");
    EXPECT_TRUE(view.transcript().isReadOnly());

    // A later run keeps the old transcript on show while the name line already names the new file.
    view.viewModel().processFile(audioFile("next.wav", 1));
    EXPECT_TRUE(view.isTranscriptShown());
    EXPECT_EQ(view.transcriptFileName().text(), "next.wav");
    // Still the first file's 12.34 seconds, since the second run has not finished.
    EXPECT_EQ(view.transcriptHeader().text(), "Transcript (12.3 s of audio):");
    scheduler.runAll();
}

TEST_F(FileTranscriberTest, CopyShowsCopiedFor1Point2SecondsFromTheFirstPress)
{
    FileTranscriberDropView view(speech.engine());
    view.viewModel().processFile(audioFile("memo.m4a", 1));
    scheduler.runAll();
    view.copyButton().click();
    EXPECT_EQ(QString::fromUtf8(pasteboard.items().front().value(Pasteboard::plainTextType)),
              "Hello there. How are you?");
    EXPECT_EQ(view.copyButton().text(), "Copied!");
    // The second press comes at 0.6 s. If it restarted the time, "Copied!" would stay until 1.8 s;
    // the label is back at 1.2 s, so the first press counts.
    scheduler.advance(0.6);
    view.copyButton().click();
    scheduler.advance(0.6);
    EXPECT_EQ(view.copyButton().text(), "Copy");
}

TEST_F(FileTranscriberTest, ExportsWriteTheTranscriptAndSubtitlesWhereTheDialogSays)
{
    FileTranscriberViewModel model(speech.engine());
    model.processFile(audioFile("talk.mov", 4));
    scheduler.runAll();

    FakeSavePanel panel;
    panel.setAnswer(folder.filePath("out.txt"));
    QFile existing(folder.filePath("out.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older and much longer text that the export replaces whole");
    existing.close();

    model.exportText();
    EXPECT_EQ(readFile(folder.filePath("out.txt")), "Hello there. How are you?");
    panel.setAnswer(folder.filePath("out.srt"));
    model.exportSRT();
    // The expected text is built from the transcript and the 4 seconds of sound, so both have to
    // reach the export.
    EXPECT_EQ(readFile(folder.filePath("out.srt")),
              FileTranscriberService::generateSRT("Hello there. How are you?", 4));
    // One dialog per export, in the order of the calls, each with its own title and suggested
    // name.
    ASSERT_EQ(panel.shown().size(), 2);
    EXPECT_EQ(panel.shown()[0].title, "Save Transcript");
    EXPECT_EQ(panel.shown()[0].suggestedFileName, "talk.mov_Transcript.txt");
    EXPECT_EQ(panel.shown()[1].title, "Save SRT Subtitles");
    EXPECT_EQ(panel.shown()[1].suggestedFileName, "talk.mov_Untertitel.srt");

    // No answer stands for a cancelled dialog, after which the export has no path to write to.
    panel.setAnswer(std::nullopt);
    model.exportText();
    // The parent folder does not exist, and the failure is reported through the return value.
    EXPECT_FALSE(FileTranscriberViewModel::writeAtomically(folder.filePath("no/such/folder/x.txt"), "x"));
}

TEST_F(FileTranscriberTest, ChoosingAFileStartsARunAndCancellingTheDialogChangesNothing)
{
    FileTranscriberViewModel model(speech.engine());
    FakeOpenPanel panel;
    // No answer is set yet, so the dialog is shown but counts as cancelled.
    model.chooseFile();
    ASSERT_EQ(panel.shown().size(), 1);
    EXPECT_EQ(panel.shown()[0].title, "Select Audio or Video File");
    EXPECT_FALSE(model.isTranscribing());
    EXPECT_EQ(model.statusText(), FileTranscriberViewModel::initialStatus());

    // With an answer the same call starts a run at once, so the name is set before the scheduler
    // runs.
    panel.setAnswer(audioFile("picked.wav", 1));
    model.chooseFile();
    EXPECT_EQ(model.fileName(), "picked.wav");
    scheduler.runAll();
    EXPECT_EQ(model.transcribedText(), "Hello there. How are you?");
}

} // namespace
