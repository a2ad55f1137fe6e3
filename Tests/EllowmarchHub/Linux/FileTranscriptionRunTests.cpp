/*
 * Takes one sound file through the real decoder, engine and view model to a subtitle file, on a
 * real event loop instead of virtual time. Scheduler, decoder and engine are installed as
 * process-wide instances before the view model is made, because it is handed none of them. A guard
 * object takes them out again when the test ends.
 */
#include "Base/PreferredLanguages.h"
#include "Base/QtScheduler.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"
#include "EllowmarchHub/Services/FileTranscriberService.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/SpeechModelFile.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Linux/FFmpegMediaDecoder.h"
#include "Platform/Testing/FakeSavePanel.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "Support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts the process-wide instances back, however the test ends.
struct Uninstall {
    // A failed ASSERT returns from the test body at once, so calls at its end would be skipped; a
    // destructor runs on that path too. The scheduler is declared before the guard and so still
    // exists when it is uninstalled.
    ~Uninstall()
    {
        WhisperEngine::setShared(nullptr);
        MediaDecoder::setShared(nullptr);
        Scheduler::setMain(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
    }
};

// A spoken file made with espeak-ng, decoded by FFmpeg and transcribed by a random-weight
// model in the real file format, then exported as subtitles and read back. What the model
// says is noise; the run must end in success and the file must hold the subtitles of it.
TEST(FileTranscriptionRun, ASpokenFileBecomesSubtitlesOnDisk)
{
    PreferredLanguages::setOverride(QStringList{"en"});
    QtScheduler scheduler;
    Scheduler::setMain(&scheduler);
    const Uninstall uninstall;
    InMemoryLogStore log;
    QTemporaryDir folder;
    const QString speech = folder.filePath("speech.wav");
    // execute() waits for the program and gives its exit code, or a negative number when it cannot
    // be started or crashes, so a machine without espeak-ng stops here.
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", speech, "The quarterly numbers look good."}), 0);

    FFmpegMediaDecoder decoder;
    MediaDecoder::setShared(&decoder);
    UserDefaults defaults;
    PersonalDictionaryInjector dictionary(defaults);
    const WhisperModelVariant variant = WhisperModelVariant::base;
    // The engine gets only the temporary folder as its models folder, so the path below it must
    // match what the engine looks for: models, repository, variant.
    const QString variantFolder =
        folder.filePath("models/") + WhisperEngine::speechModelRepository + u'/' + variant.rawValue();
    ASSERT_TRUE(QDir().mkpath(variantFolder));
    SpeechRecognizer::SyntheticModel model;
    // One layer on each side keeps the file small and the run short; the text is noise in any
    // case.
    model.encoderLayers = 1;
    model.decoderLayers = 1;
    model.write((variantFolder + u'/' + SpeechModelFile::of(variant).name).toStdString());
    // The marker is an empty file. The unnamed QFile creates it and closes it at the end of the
    // statement.
    QFile(variantFolder + u'/' + WhisperEngine::completionMarker).open(QIODevice::WriteOnly);

    WhisperEngine::Environment environment;
    environment.modelsFolder = folder.path();
    environment.defaults = &defaults;
    environment.dictionary = &dictionary;
    const auto engine = WhisperEngine::create(variant, TranscriptionLanguage::automatic(), environment);
    WhisperEngine::setShared(engine.get());

    FileTranscriberViewModel transcriber;
    // Returns once the job is accepted. The work goes on only when the event loop runs, which is
    // why the status still says that the file is being read.
    ASSERT_TRUE(transcriber.processFile(speech));
    EXPECT_EQ(transcriber.statusText(), "Reading speech.wav...");
    // Spins the event loop until the job ends, for at most two minutes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !transcriber.isTranscribing(); }, 120000));
    EXPECT_EQ(transcriber.statusText(), "Transcription completed successfully!");
    // Wide bounds, since the exact length depends on the speech program's voice and pace.
    EXPECT_GT(transcriber.audioDuration(), 1.0);
    EXPECT_LT(transcriber.audioDuration(), 5.0);

    const QString subtitles = folder.filePath("speech.srt");
    FakeSavePanel panel;
    panel.setAnswer(subtitles);
    transcriber.exportSRT();
    // value(0) yields an empty entry if no panel was shown, so the test fails here instead of
    // crashing.
    EXPECT_EQ(panel.shown().value(0).suggestedFileName, "speech.wav_Untertitel.srt");
    QFile written(subtitles);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The words differ with the random weights, so the file is compared with subtitles made from
    // the same text and duration.
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              FileTranscriberService::generateSRT(transcriber.transcribedText(), transcriber.audioDuration()));
}

} // namespace
