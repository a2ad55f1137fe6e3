#pragma once

#include "Base/Async.h"
#include "Base/Locked.h"
#include "Base/Logger.h"
#include "Base/Task.h"
#include "LocalInference/DownloadProgressThrottle.h"
#include "LocalInference/InferenceStatus.h"
#include "LocalInference/TranscriptionLanguage.h"
#include "LocalInference/TranscriptionMode.h"
#include "LocalInference/TranscriptionOutput.h"
#include "LocalInference/WhisperModelVariant.h"
#include "LocalInference/WhisperRecognizer.h"
#include "ModelHub/Cancellation.h"
#include "ModelHub/Progress.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PersonalDictionaryInjector;
class UserDefaults;

// The on-device speech engine: downloads the chosen model variant from the model hub into
// the models folder, loads it, reports every step as an InferenceStatus, and turns 16 kHz
// mono samples into text in the chosen language and mode.
//
// Lives on the main thread, which is its one serial owner: every operation runs there, and
// a coroutine suspended at a download, load, detection or decoding lets the others run
// meanwhile. The heavy steps run on worker threads. Loads are serialised: a preparation
// that finds a load running waits for it and ends with its result. Only the
// download-progress throttle is touched on the download's thread.
class WhisperEngine : public std::enable_shared_from_this<WhisperEngine> {
public:
    using StatusChangeHandler = std::function<void(const InferenceStatus&)>;
    using RecognizerLoader = std::function<std::shared_ptr<const WhisperRecognizer>(const QString& modelFile)>;

    // What the engine works with; an empty field means the program's own.
    struct Environment {
        QString modelsFolder; // modelsDirectory()
        QString hubEndpoint;  // $HF_ENDPOINT, else the public hub
        QString repository;   // speechModelRepository
        QString revision;     // speechModelRevision
        bool checksPublishedChecksums = true;
        RecognizerLoader loadRecognizer;                  // LoadedSpeechRecognizer::load
        UserDefaults* defaults = nullptr;                 // UserDefaults::standard()
        PersonalDictionaryInjector* dictionary = nullptr; // PersonalDictionaryInjector::shared()
    };

    static constexpr int sampleRate = 16000;
    static constexpr std::size_t minimumSampleCount = 1600;
    static constexpr double shortClipSeconds = 3.0;
    static constexpr std::size_t paddingSampleCount = 4800;

    // The model-hub repository holding the variants, and its revision (build settings).
    static const QString speechModelRepository;
    static const QString speechModelRevision;
    // Written into a variant's folder once its model file is downloaded and verified.
    static const QString completionMarker;

    // The engine of the program: the default variant largeV3Turbo and the language "auto".
    static WhisperEngine& shared();
    // Tests put their own engine in place; nullptr restores the program's.
    static void setShared(WhisperEngine* engine);
    // Nothing is loaded at creation.
    static std::shared_ptr<WhisperEngine> create(WhisperModelVariant defaultVariant,
                                                 TranscriptionLanguage defaultLanguage);
    static std::shared_ptr<WhisperEngine> create(WhisperModelVariant defaultVariant,
                                                 TranscriptionLanguage defaultLanguage, Environment environment);

    WhisperEngine(const WhisperEngine&) = delete;
    WhisperEngine& operator=(const WhisperEngine&) = delete;

    // Called on the main thread, inside the engine, for every status it stores.
    void setStatusChangeHandler(StatusChangeHandler handler);
    void setMode(TranscriptionMode mode);
    TranscriptionMode mode() const { return currentMode_; }
    void setLanguage(const TranscriptionLanguage& language);
    TranscriptionLanguage currentLanguage() const { return selectedLanguage_; }
    bool isModelReady() const;
    InferenceStatus status() const { return currentStatus_; }

    // Makes the variant (the current one when none is given) the loaded model, downloading
    // it first when it is not present. A call that finds a load running waits for that load
    // and ends with its result, whatever variant it asked for.
    Async<> prepareModel(std::optional<WhisperModelVariant> variant = std::nullopt);
    // Prepares a variant the user chose, as prepareModel does. When the call joined a load of
    // another variant, and the variant stored as the user's choice by the time that load ends
    // is not the one it loaded, the stored choice is prepared next: the variant shown as
    // chosen is the one that transcribes. Fails with the error of the last load it awaited.
    Async<> prepareChosenModel(WhisperModelVariant variant);
    Async<TranscriptionOutput> transcribeWithLanguage(std::vector<float> audioSamples);
    Async<QString> transcribe(std::vector<float> audioSamples);
    // Ends a running download soon (its preparation fails as cancelled) and refuses later
    // ones, so that the program can exit without waiting for the network.
    void cancelDownloads();

    // <Application Support>/Ellowmarch/Models, created (private to the user) on every read;
    // without a home folder, a private folder of the user instead.
    static QString modelsDirectory();
    // 4 800 zeros before and after a clip shorter than 3 s. Taken by value, so that a long
    // recording passed with std::move is not copied.
    static std::vector<float> paddedForShortClips(std::vector<float> samples);
    // Whether a new status replaces the current one: a download report never follows
    // loading, and once ready, only a running load reports progress.
    static bool storesStatus(const InferenceStatus& current, const InferenceStatus& next, bool loadRunning);

private:
    WhisperEngine(WhisperModelVariant defaultVariant, TranscriptionLanguage defaultLanguage, Environment environment);

    void updateStatus(const InferenceStatus& status);
    void reportDownloadProgress(float fraction, int percent);
    static bool shouldReportProgress(Locked<DownloadProgressThrottle>& throttle, float fraction);
    Async<> load(WhisperModelVariant targetVariant);
    Async<std::shared_ptr<const WhisperRecognizer>> executeModelLoad(WhisperModelVariant targetVariant);
    Async<> download(WhisperModelVariant variant);
    ModelHub::ProgressHandler progressHandler();
    Async<std::shared_ptr<const WhisperRecognizer>> createRecognizer(const QString& modelFile) const;
    void resetThrottle();
    Async<std::optional<QString>> resolveLanguage(std::shared_ptr<const WhisperRecognizer> recognizer,
                                                  const std::vector<float>& samples, double durationSeconds) const;
    SpeechRecognizer::DecodingOptions decodingOptions(const WhisperRecognizer& recognizer,
                                                      const std::optional<QString>& language) const;
    QString variantFolder(WhisperModelVariant variant) const;
    QString modelFile(WhisperModelVariant variant) const;
    bool isPresent(WhisperModelVariant variant) const;

    Logger logger_;
    std::shared_ptr<const WhisperRecognizer> recognizer_;
    bool isLoading_ = false;
    Task<> runningLoad_; // what waiting preparations await
    WhisperModelVariant currentModelVariant_;
    InferenceStatus currentStatus_ = InferenceStatus::uninitialized();
    TranscriptionLanguage selectedLanguage_;
    TranscriptionMode currentMode_ = TranscriptionMode::transcribe;
    StatusChangeHandler onStatusChange_;
    std::shared_ptr<Locked<DownloadProgressThrottle>> progressThrottle_;
    bool isDownloading_ = false;
    std::shared_ptr<ModelHub::Cancellation> downloadCancellation_ = std::make_shared<ModelHub::Cancellation>();
    Environment environment_;
};
