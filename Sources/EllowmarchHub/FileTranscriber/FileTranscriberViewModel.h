#pragma once

#include "Base/Async.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The file-transcription tab's state and behaviour: one audio or video file at a time is
// decoded on a worker thread, transcribed by the speech engine, and its transcript kept
// with the length of its audio, to be saved as text or as SRT subtitles.
//
// Main thread. One run at a time: a file offered while a run is going is refused. A run
// can be cancelled; its decoding stops and whatever it would still have produced is
// dropped. When the model is destroyed during a run, the run's result is dropped too.
class FileTranscriberViewModel : public QObject {
    Q_OBJECT

public:
    // What a run needs of the speech engine.
    struct SpeechEngine {
        std::function<Async<>()> prepareModel;
        std::function<Async<QString>(std::vector<float>)> transcribe;

        // WhisperEngine::shared() with the variant it currently uses.
        static SpeechEngine shared();
    };

    // The name the status gives the speech recogniser.
    static const QString recognizerName;

    explicit FileTranscriberViewModel(QObject* parent = nullptr);
    explicit FileTranscriberViewModel(SpeechEngine engine, QObject* parent = nullptr);
    ~FileTranscriberViewModel() override;

    bool isTargeted() const { return isTargeted_; }
    QString statusText() const { return statusText_; }
    QString transcribedText() const { return transcribedText_; }
    bool isTranscribing() const { return isTranscribing_; }
    double audioDuration() const { return audioDuration_; }
    // The file of the latest run, which may be newer than the transcript shown.
    QString fileName() const { return fileName_; }
    bool isCopied() const { return isCopied_; }
    // The share of the file decoded, while decoding; none before and while transcribing.
    std::optional<double> decodingProgress() const { return decodingProgress_; }

    void setTargeted(bool targeted);
    void setCopied(bool copied);

    // The open dialog; a chosen file starts a run.
    void chooseFile();
    // Starts a run for the file and returns at once; false (nothing happens) while a run is
    // going.
    bool processFile(const QString& path);
    // Ends the running run at once; its decoding stops and its result is dropped.
    void cancel();
    // Save dialogs, then an atomic UTF-8 write of the transcript or its subtitles. A failed
    // write changes nothing and says nothing.
    void exportText();
    void exportSRT();

    static QString initialStatus();
    // "Transcribing 12.3s audio with Whisper...": one decimal and a point in both languages.
    static QString transcribingStatus(double duration);
    static QString defaultTextName(const QString& fileName);
    static QString defaultSubtitleName(const QString& fileName);
    // Replaces the file whole or leaves it as it was.
    static bool writeAtomically(const QString& path, const QString& text);

signals:
    void changed();

private:
    static Async<> run(QPointer<FileTranscriberViewModel> model, quint64 runId, QString path, SpeechEngine engine,
                       std::stop_token stop);
    // The model when it still exists and the run is still its current one.
    static FileTranscriberViewModel* current(const QPointer<FileTranscriberViewModel>& model, quint64 runId);
    void finish(const QString& status);
    void setStatus(const QString& text);

    SpeechEngine engine_;
    bool isTargeted_ = false;
    QString statusText_;
    QString transcribedText_;
    bool isTranscribing_ = false;
    double audioDuration_ = 0;
    QString fileName_;
    bool isCopied_ = false;
    std::optional<double> decodingProgress_;
    quint64 runId_ = 0;
    std::stop_source stop_;
};
