/*
 * Takes one file at a time from path to transcript and holds the state the tab shows. processFile
 * records the new run and starts a coroutine that decodes on a worker, prepares the engine and
 * transcribes. Each run carries an id that is compared with runId_ after every wait; a run whose
 * id is out of date, or whose model is gone, leaves without changing anything. cancel relies on
 * this by raising the id.
 */
#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"

#include "Base/FileLocations.h"
#include "Base/Scheduler.h"
#include "Base/Task.h"
#include "Base/Worker.h"
#include "EllowmarchHub/Services/FileTranscriberService.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/OpenPanel.h"
#include "Platform/SavePanel.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QFileInfo>
#include <atomic>

using FileTranscriberService::DecodedAudio;
using FileTranscriberService::TranscriberError;

const QString FileTranscriberViewModel::recognizerName = QStringLiteral("Whisper");

namespace {

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Posts the decoder's progress to the model in whole percents, so a long file does not
// flood the main thread.
MediaDecoder::Progress progressReporter(std::function<void(double)> report)
{
    // The returned function may be copied, and the shared counter makes all copies filter
    // together. It starts at -1 so that 0 percent is still reported.
    auto lastPercent = std::make_shared<std::atomic<int>>(-1);
    return [report = std::move(report), lastPercent](double fraction) {
        const int percent = static_cast<int>(fraction * 100);
        // 0.421 and 0.428 both give 42, so the second is dropped; 0.435 gives 43 and is posted.
        // The counter is atomic because decoding runs off the main thread.
        if (lastPercent->exchange(percent) != percent)
            Scheduler::main().post([report, fraction] { report(fraction); });
    };
}

} // namespace

FileTranscriberViewModel::SpeechEngine FileTranscriberViewModel::SpeechEngine::shared()
{
    return {[]() -> Async<> { co_await WhisperEngine::shared().prepareModel(); },
            [](std::vector<float> samples) -> Async<QString> {
                co_return co_await WhisperEngine::shared().transcribe(std::move(samples));
            }};
}

FileTranscriberViewModel::FileTranscriberViewModel(QObject* parent)
    : FileTranscriberViewModel(SpeechEngine::shared(), parent)
{
}

FileTranscriberViewModel::FileTranscriberViewModel(SpeechEngine engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), statusText_(initialStatus())
{
}

FileTranscriberViewModel::~FileTranscriberViewModel()
{
    // Asks a decoding still going to end early. The coroutine itself notices the loss through its
    // null QPointer.
    stop_.request_stop();
}

void FileTranscriberViewModel::setTargeted(bool targeted)
{
    if (targeted == isTargeted_)
        return;
    isTargeted_ = targeted;
    emit changed();
}

void FileTranscriberViewModel::setCopied(bool copied)
{
    if (copied == isCopied_)
        return;
    isCopied_ = copied;
    emit changed();
}

void FileTranscriberViewModel::chooseFile()
{
    // No path means that nothing was chosen, and the state stays as it is. The filter only narrows
    // the listing: a file picked under "All files" goes the same way, and a failure to read it
    // ends as an error status.
    const std::optional<QString> path = OpenPanel::shared().run(
        {EllowmarchL10n::tr("Select Audio or Video File", "Audio- oder Videodatei auswählen"),
         {},
         {EllowmarchL10n::tr("Audio and video", "Audio und Video")
              + QStringLiteral(" (*.mp3 *.m4a *.wav *.aac *.mp4 *.mov *.m4v *.flac *.ogg *.opus *.aiff *.aif *.caf "
                               "*.wma *.webm *.mkv *.avi)"),
          EllowmarchL10n::tr("All files", "Alle Dateien") + QStringLiteral(" (*)")}});
    if (path)
        processFile(*path);
}

bool FileTranscriberViewModel::processFile(const QString& path)
{
    if (isTranscribing_)
        return false;
    ++runId_;
    // A stop source that was once asked to stop stays so; without a fresh one, a run after a
    // cancel would be stopped from the start.
    stop_ = std::stop_source();
    isTranscribing_ = true;
    fileName_ = QFileInfo(path).fileName();
    statusText_ = EllowmarchL10n::tr(QStringLiteral("Reading ") + fileName_ + QStringLiteral("..."),
                                     QStringLiteral("Lese ") + fileName_ + QStringLiteral("..."));
    decodingProgress_ = 0;
    emit changed();
    // run is given copies, since it goes on after this call has returned and may outlive the
    // model.
    Task<>::run([model = QPointer(this), runId = runId_, path, engine = engine_, stop = stop_.get_token()] {
        return run(model, runId, path, engine, stop);
    });
    return true;
}

FileTranscriberViewModel* FileTranscriberViewModel::current(const QPointer<FileTranscriberViewModel>& model,
                                                            quint64 runId)
{
    // The pointer is tested first, as runId_ can be read only from a living model.
    return model && model->runId_ == runId ? model.data() : nullptr;
}

Async<> FileTranscriberViewModel::run(QPointer<FileTranscriberViewModel> model, quint64 runId, QString path,
                                      SpeechEngine engine, std::stop_token stop)
{
    QString failure;
    try {
        MediaDecoder::Progress progress = progressReporter([model, runId](double fraction) {
            if (FileTranscriberViewModel* self = current(model, runId)) {
                self->decodingProgress_ = fraction;
                emit self->changed();
            }
        });
        auto decoding =
            onWorker([path, progress, stop] { return FileTranscriberService::loadAudioSamples(path, progress, stop); });
        // The main thread handles clicks during this wait, so the run may be cancelled or the
        // model destroyed before it resumes; hence the check here and after each later wait.
        DecodedAudio audio = co_await decoding;
        if (!current(model, runId))
            co_return;
        model->decodingProgress_.reset();
        emit model->changed();

        co_await engine.prepareModel();
        if (!current(model, runId))
            co_return;
        model->setStatus(transcribingStatus(audio.duration));

        const double duration = audio.duration;
        QString text = co_await engine.transcribe(std::move(audio.samples));
        FileTranscriberViewModel* self = current(model, runId);
        if (!self)
            co_return;
        // Both are set before finish sends the signal, so listeners see text, duration and status
        // together. Only success gets this far: a failed or cancelled run keeps the earlier
        // transcript.
        self->audioDuration_ = duration;
        self->transcribedText_ = std::move(text);
        self->finish(
            EllowmarchL10n::tr("Transcription completed successfully!", "Transkription erfolgreich abgeschlossen!"));
        co_return;
    } catch (const TranscriberError& error) {
        failure = error.errorDescription();
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    // A stopped decoding may also end in a handler above; its id is out of date by then, so no
    // error replaces the cancelled status.
    if (FileTranscriberViewModel* self = current(model, runId))
        self->finish(EllowmarchL10n::tr("Error: ", "Fehler: ") + failure);
}

void FileTranscriberViewModel::cancel()
{
    if (!isTranscribing_)
        return;
    stop_.request_stop();
    // The stop token reaches only the decoding step. Raising the id makes the run also drop
    // whatever the engine returns later, and a new file can be started at once.
    ++runId_;
    finish(EllowmarchL10n::tr("Transcription cancelled.", "Transkription abgebrochen."));
}

void FileTranscriberViewModel::finish(const QString& status)
{
    statusText_ = status;
    decodingProgress_.reset();
    isTranscribing_ = false;
    emit changed();
}

void FileTranscriberViewModel::setStatus(const QString& text)
{
    statusText_ = text;
    emit changed();
}

void FileTranscriberViewModel::exportText()
{
    const std::optional<QString> path =
        SavePanel::shared().run({EllowmarchL10n::tr("Save Transcript", "Transkript speichern"),
                                 defaultTextName(fileName_),
                                 {},
                                 {QStringLiteral("Text (*.txt)")}});
    if (path)
        writeAtomically(*path, transcribedText_);
}

void FileTranscriberViewModel::exportSRT()
{
    // Built before the dialog opens, so a run that finishes meanwhile cannot change what is saved.
    const QString subtitles = FileTranscriberService::generateSRT(transcribedText_, audioDuration_);
    const std::optional<QString> path =
        SavePanel::shared().run({EllowmarchL10n::tr("Save SRT Subtitles", "SRT-Untertitel speichern"),
                                 defaultSubtitleName(fileName_),
                                 {},
                                 {QStringLiteral("SubRip (*.srt)")}});
    if (path)
        writeAtomically(*path, subtitles);
}

QString FileTranscriberViewModel::initialStatus()
{
    return EllowmarchL10n::tr("Drop an audio or video file here or choose one",
                              "Ziehe eine Audio-/Videodatei hierher oder wähle sie aus");
}

QString FileTranscriberViewModel::transcribingStatus(double duration)
{
    // 12.34 gives "12.3s". Both placeholders are filled by one arg call, so text inserted for the
    // first is not searched for the second.
    const QString seconds = oneDecimal(duration) + QStringLiteral("s");
    return EllowmarchL10n::tr(QStringLiteral("Transcribing %1 audio with %2...").arg(seconds, recognizerName),
                              QStringLiteral("Transkribiere %1 Audio mit %2...").arg(seconds, recognizerName));
}

QString FileTranscriberViewModel::defaultTextName(const QString& fileName)
{
    // The extension stays in the name: "talk.mp3" gives "talk.mp3_Transcript.txt" in English.
    return fileName + EllowmarchL10n::tr("_Transcript.txt", "_Transkript.txt");
}

QString FileTranscriberViewModel::defaultSubtitleName(const QString& fileName)
{
    return fileName + QStringLiteral("_Untertitel.srt");
}

bool FileTranscriberViewModel::writeAtomically(const QString& path, const QString& text)
{
    return FileLocations::writeFileAtomically(path, text.toUtf8());
}
