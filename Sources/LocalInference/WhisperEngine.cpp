/*
 * Fetches a speech model when it is not on disk, loads it and runs audio samples through it.
 * prepareModel starts or joins a load; load runs executeModelLoad, which calls download and
 * createRecognizer, then publishes the recogniser and the final status. transcribeWithLanguage
 * prepares the model if needed, pads short clips, settles the language and decodes. Blocking work
 * goes through onWorker on copied data, while members are read and changed on the main thread
 * between suspensions. So isLoading_, isDownloading_ and recognizer_ need no lock, but each may
 * have changed after a co_await.
 */
#include "LocalInference/WhisperEngine.h"

#include "Base/FileLocations.h"
#include "Base/PreferredLanguages.h"
#include "Base/Scheduler.h"
#include "Base/SharedInstance.h"
#include "Base/Trace.h"
#include "Base/UserDefaults.h"
#include "Base/Worker.h"
#include "LocalInference/AutoLanguageResolver.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/LoadedSpeechRecognizer.h"
#include "LocalInference/ModelStatusManager.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/SpeechModelFile.h"
#include "LocalInference/WhisperEngineError.h"
#include "ModelHub/HubClient.h"
#include "ModelHub/HubError.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// A steady clock does not jump when the system time is set, so differences stay valid. The value
// has no meaning as a date.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest text that reads back as the same float, with a decimal point: "-0.25",
// "0.0".
QString decimal(float value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    // to_chars writes 0 as "0" and -3 as "-3", which become "0.0" and "-3.0". A text with an
    // exponent such as "1e-05" stays as it is, and so do "inf" and "nan".
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QLatin1String(".0");
    return text;
}

// A folder only this user can reach when there is no home folder: the session's runtime
// folder, else one made for this process. Never the shared temporary folder itself.
QString privateFallbackFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // The static runs its initialiser once, so every later call gets the same folder; without it
    // each call would make a new one and the models of this run would be scattered.
    static const QString madeForProcess = [] {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1String("/Ellowmarch-XXXXXX"));
        // mkdtemp replaces the six X in the buffer itself and creates the folder for the user
        // alone, so the finished name is read back from pattern.
        return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
    }();
    return madeForProcess;
}

// Downloads and verifies the model file into the variant's folder, then marks the folder
// complete. Blocks: runs on a worker thread.
void fetchModelFile(const WhisperEngine::Environment& environment, const SpeechModelFile& file, const QString& folder,
                    const ModelHub::ProgressHandler& progress, std::shared_ptr<ModelHub::Cancellation> cancellation)
{
    // A worker that starts only after the program began to exit must not open a connection:
    // the network needs the application object, which may be gone by then.
    if (cancellation->isCancelled())
        throw ModelHub::HubError(ModelHub::HubError::Kind::cancelled, QStringLiteral("The download was cancelled."));
    ModelHub::DownloadOptions options;
    options.progress = progress;
    options.cancellation = std::move(cancellation);
    const ModelHub::HubClient hub(environment.hubEndpoint);
    hub.download(environment.repository, environment.revision, {{file.name, file.sha256}}, folder, options);
    QString reason;
    // The marker comes last. A download that fails or is interrupted before this point leaves no
    // marker, so isPresent answers false and the next load fetches the model again.
    if (!FileLocations::writeFileAtomically(folder + u'/' + WhisperEngine::completionMarker, file.name.toUtf8() + '\n',
                                            &reason)) {
        throw ModelHub::HubError(ModelHub::HubError::Kind::fileSystem,
                                 QStringLiteral("Could not write to %1.").arg(folder),
                                 {.path = folder, .reason = reason});
    }
}

// Moves a damaged folder out of the way, so that isPresent no longer finds its model file and
// marker. One set-aside copy is kept for each variant.
void setAside(const QString& folder)
{
    const QString aside = folder + QLatin1String(".unusable");
    // An earlier copy has to go first, because a folder cannot be renamed onto one that still has
    // contents. When the rename fails all the same, the damaged folder itself is deleted.
    QDir(aside).removeRecursively();
    if (!QDir().rename(folder, aside))
        QDir(folder).removeRecursively();
}

} // namespace

// Both build settings must expand to quoted string literals, since QStringLiteral accepts nothing
// else.
const QString WhisperEngine::speechModelRepository = QStringLiteral(ELLOWMARCH_SPEECH_MODEL_REPOSITORY);
const QString WhisperEngine::speechModelRevision = QStringLiteral(ELLOWMARCH_SPEECH_MODEL_REVISION);
// Changing this name makes every model already downloaded count as absent, because isPresent looks
// for exactly this file.
const QString WhisperEngine::completionMarker = QStringLiteral("download-complete");

WhisperEngine& WhisperEngine::shared()
{
    return SharedInstance<WhisperEngine>::getOrMake([] {
        // Kept alive for the process by the shared pointer that shared_from_this needs.
        static const std::shared_ptr<WhisperEngine> engine =
            create(WhisperModelVariant::largeV3Turbo, TranscriptionLanguage::automatic());
        return engine.get();
    });
}

// The installed engine must still be owned by a shared pointer from create(): prepareModel and
// both transcribe methods call shared_from_this, which throws std::bad_weak_ptr without an owner.
void WhisperEngine::setShared(WhisperEngine* engine)
{
    SharedInstance<WhisperEngine>::install(engine);
}

std::shared_ptr<WhisperEngine> WhisperEngine::create(WhisperModelVariant defaultVariant,
                                                     TranscriptionLanguage defaultLanguage)
{
    return create(defaultVariant, std::move(defaultLanguage), Environment{});
}

std::shared_ptr<WhisperEngine> WhisperEngine::create(WhisperModelVariant defaultVariant,
                                                     TranscriptionLanguage defaultLanguage, Environment environment)
{
    // The constructor is private, which std::make_shared cannot reach, hence the plain new.
    return std::shared_ptr<WhisperEngine>(
        new WhisperEngine(defaultVariant, std::move(defaultLanguage), std::move(environment)));
}

WhisperEngine::WhisperEngine(WhisperModelVariant defaultVariant, TranscriptionLanguage defaultLanguage,
                             Environment environment)
    : logger_(QStringLiteral("WhisperEngine")),
      currentModelVariant_(defaultVariant),
      selectedLanguage_(std::move(defaultLanguage)),
      progressThrottle_(std::make_shared<Locked<DownloadProgressThrottle>>()),
      environment_(std::move(environment))
{
    // Empty fields are filled once here, so later code can use the loader, defaults and dictionary
    // without a null check. An empty modelsFolder stays empty and is resolved by variantFolder on
    // each use.
    if (environment_.repository.isEmpty())
        environment_.repository = speechModelRepository;
    if (environment_.revision.isEmpty())
        environment_.revision = speechModelRevision;
    if (!environment_.loadRecognizer)
        environment_.loadRecognizer = &LoadedSpeechRecognizer::load;
    if (!environment_.defaults)
        environment_.defaults = &UserDefaults::standard();
    if (!environment_.dictionary)
        environment_.dictionary = &PersonalDictionaryInjector::shared();
}

// Replaces the earlier handler. The current status is not replayed, so a handler set late has to
// read status() for its starting point.
void WhisperEngine::setStatusChangeHandler(StatusChangeHandler handler)
{
    onStatusChange_ = std::move(handler);
}

// Takes effect at the next decoding that starts, even for a clip whose transcription is still
// waiting for its model or its language detection.
void WhisperEngine::setMode(TranscriptionMode mode)
{
    currentMode_ = mode;
    logger_.info(QStringLiteral("Transkriptionsmodus gesetzt auf: %1"), {mode.rawValue()});
}

void WhisperEngine::setLanguage(const TranscriptionLanguage& language)
{
    selectedLanguage_ = language;
    logger_.info(QStringLiteral("Transcription language set to: %1"), {language.rawValue()});
}

// Goes by the status, not by recognizer_: while another variant loads, the former recogniser is
// still held but the answer is already false.
bool WhisperEngine::isModelReady() const
{
    return currentStatus_.as<InferenceStatus::Ready>() != nullptr;
}

QString WhisperEngine::modelsDirectory()
{
    QString base = FileLocations::applicationSupport();
    if (base.isEmpty())
        base = privateFallbackFolder();
    const QString folder = base + QLatin1String("/Ellowmarch/Models");
    FileLocations::makePrivateFolder(folder);
    return folder;
}

// For example, Ready followed by Loading is refused when no load runs and stored when one does.
// Loading followed by Downloading is refused in both cases, so the second fetch of a damaged model
// keeps showing Loading. Ready and error statuses always pass.
bool WhisperEngine::storesStatus(const InferenceStatus& current, const InferenceStatus& next, bool loadRunning)
{
    const bool isProgress = next.as<InferenceStatus::Downloading>() || next.as<InferenceStatus::Loading>();
    if (current.as<InferenceStatus::Loading>() && next.as<InferenceStatus::Downloading>())
        return false;
    return !(current.as<InferenceStatus::Ready>() && isProgress && !loadRunning);
}

void WhisperEngine::updateStatus(const InferenceStatus& status)
{
    if (!storesStatus(currentStatus_, status, isLoading_))
        return;
    // The status is stored before the handler runs, so a handler that asks the engine sees the new
    // value. The status manager hears of it later, from the main queue, with its own copy.
    currentStatus_ = status;
    if (onStatusChange_)
        onStatusChange_(status);
    Scheduler::main().post([status] { ModelStatusManager::shared().update(status); });
}

void WhisperEngine::reportDownloadProgress(float fraction, int percent)
{
    // Reports are posted to the main thread and can arrive after their download has ended; this
    // drops them, so they cannot overwrite a later status.
    if (!isDownloading_)
        return;
    const QString label =
        EllowmarchL10n::tr(QStringLiteral("Loading model (%1%)..."), QStringLiteral("Lade Modell (%1%)..."))
            .arg(percent);
    updateStatus(InferenceStatus::downloading(fraction, label));
}

// Decides and updates the throttle under one lock. It is static and gets the throttle passed in,
// because it runs on the download's thread, where engine members must not be touched.
bool WhisperEngine::shouldReportProgress(Locked<DownloadProgressThrottle>& throttle, float fraction)
{
    const double now = monotonicSeconds();
    return throttle.withLock([&](DownloadProgressThrottle& state) { return state.shouldReport(fraction, now); });
}

void WhisperEngine::resetThrottle()
{
    // Replaces the state inside the shared object, not the object, so progress handlers that
    // already hold the pointer see the reset too.
    progressThrottle_->set(DownloadProgressThrottle{});
}

Async<> WhisperEngine::prepareModel(std::optional<WhisperModelVariant> variant)
{
    // Holds the engine in the coroutine frame, so it outlives the suspension even when the caller
    // lets go of it.
    const auto self = shared_from_this();
    const WhisperModelVariant target = variant.value_or(currentModelVariant_);
    if (recognizer_ && !isLoading_ && target == currentModelVariant_) {
        logger_.info(QStringLiteral("Modell '%1' ist bereits geladen."), {target.rawValue()});
        updateStatus(InferenceStatus::ready(target.rawValue()));
        co_return;
    }
    if (isLoading_) {
        logger_.info(QStringLiteral("Warte auf laufenden Ladevorgang..."));
        // A local copy is awaited because runningLoad_ may be assigned a newer load before this
        // coroutine resumes.
        const Task<> running = runningLoad_;
        co_await running;
        co_return;
    }
    // Set before the task starts and with no suspension since the check above, so a second call
    // can only join this load, never start another beside it.
    isLoading_ = true;
    // The variant stays current even when its load fails, so a later prepareModel() without an
    // argument tries the same one again.
    currentModelVariant_ = target;
    runningLoad_ = Task<>::run([self, target]() -> Async<> { co_await self->load(target); });
    const Task<> running = runningLoad_;
    co_await running;
}

Async<> WhisperEngine::prepareChosenModel(WhisperModelVariant variant)
{
    const auto self = shared_from_this();
    // The error is held back, because it no longer matters when the stored choice turns out to be
    // another variant. Say A is loading when the user picks B: the call for B joins A's load, and
    // once that ends, well or badly, B is prepared and its result is the one returned.
    std::exception_ptr failure;
    try {
        co_await prepareModel(variant);
    } catch (...) {
        failure = std::current_exception();
    }
    // Another choice's call may have started the stored choice's load already: it is joined.
    const WhisperModelVariant chosen = WhisperModelVariant::chosen(*environment_.defaults);
    if (chosen != currentModelVariant_ || isLoading_) {
        co_await prepareModel(chosen);
        co_return;
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The running load that every preparation awaits; its end resumes them all with its result.
Async<> WhisperEngine::load(WhisperModelVariant targetVariant)
{
    std::exception_ptr failure;
    try {
        std::shared_ptr<const WhisperRecognizer> recognizer = co_await executeModelLoad(targetVariant);
        // The former recogniser is replaced only now, after success. A decoding still using it
        // holds its own shared pointer and finishes undisturbed.
        recognizer_ = std::move(recognizer);
        isLoading_ = false;
        updateStatus(InferenceStatus::ready(targetVariant.rawValue()));
        logger_.info(QStringLiteral("Whisper-Modell '%1' ist geladen und bereit."), {targetVariant.rawValue()});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is cleared before the status goes out, so a handler that reacts by preparing again
    // starts a new load instead of waiting for this finished one.
    isLoading_ = false;
    recognizer_.reset();
    // The reason names no dictated text: it is kept readable for the diagnostics.
    const QString description = ErrorText::describe(failure);
    logger_.error(QStringLiteral("Whisper-Modell konnte nicht geladen werden: %1"),
                  {LogArgument::visible(description)});
    updateStatus(InferenceStatus::error(
        EllowmarchL10n::tr(QStringLiteral("Loading failed: "), QStringLiteral("Ladefehler: ")) + description));
    // Ends the task with the error, which is how each waiting preparation learns of it.
    std::rethrow_exception(failure);
}

Async<std::shared_ptr<const WhisperRecognizer>> WhisperEngine::executeModelLoad(WhisperModelVariant targetVariant)
{
    logger_.info(QStringLiteral("Starte Vorbereitung von Whisper-Modell '%1'..."), {targetVariant.rawValue()});
    const QString folder = variantFolder(targetVariant);
    // Taken before any download, since afterwards the model would count as present in either case.
    // It decides below whether a failed load earns a second fetch.
    const bool wasPresent = isPresent(targetVariant);
    if (wasPresent)
        Trace::line(QStringLiteral("Lokales Whisper-Modell gefunden in: ") + folder);
    else
        co_await download(targetVariant);

    updateStatus(InferenceStatus::loading(EllowmarchL10n::tr(QStringLiteral("Loading model into memory..."),
                                                             QStringLiteral("Lade Modell in den Arbeitsspeicher..."))));
    Trace::line(QStringLiteral("Lade Modell in den Arbeitsspeicher..."));
    try {
        co_return co_await createRecognizer(modelFile(targetVariant));
    } catch (const SpeechRecognizer::SpeechRecognizerError&) {
        // A file fetched in this very call is not fetched again: its error goes straight out.
        // Errors of other types pass the catch, so they never cost the user the stored model.
        if (!wasPresent)
            throw;
    }
    // A model that was verified once and no longer loads was damaged on disk: it is set
    // aside and fetched once more.
    logger_.error(QStringLiteral("Whisper-Modell '%1' ist beschädigt und wird neu geladen."),
                  {targetVariant.rawValue()});
    // This stands after the try block because C++ allows no co_await inside a catch handler. A
    // failure of the second fetch or load leaves the method, so there is no endless retry.
    setAside(folder);
    co_await download(targetVariant);
    co_return co_await createRecognizer(modelFile(targetVariant));
}

Async<> WhisperEngine::download(WhisperModelVariant variant)
{
    Trace::line(QStringLiteral("Lade Whisper-Modell '%1' von Hugging Face...").arg(variant.rawValue()));
    isDownloading_ = true;
    resetThrottle();
    updateStatus(InferenceStatus::downloading(
        0, EllowmarchL10n::tr(QStringLiteral("Loading model..."), QStringLiteral("Lade Modell..."))));

    SpeechModelFile file = SpeechModelFile::of(variant);
    if (!environment_.checksPublishedChecksums)
        file.sha256.clear();
    // The worker gets copies of all it needs, and variantFolder and progressHandler are evaluated
    // here on the main thread, so the download never reads engine members from its own thread.
    auto work = onWorker(
        [environment = environment_, file, folder = variantFolder(variant), progress = progressHandler(),
         cancellation = downloadCancellation_] { fetchModelFile(environment, file, folder, progress, cancellation); });
    try {
        co_await work;
    } catch (...) {
        // Cleared on failure as on success; otherwise late progress reports would pass the check
        // in reportDownloadProgress and hide the error status.
        isDownloading_ = false;
        resetThrottle();
        throw;
    }
    isDownloading_ = false;
    resetThrottle();
}

void WhisperEngine::cancelDownloads()
{
    // One cancellation object serves the engine for its whole life and is never renewed, so
    // fetchModelFile also refuses each download that starts after this call.
    downloadCancellation_->cancel();
}

// Runs on the download's thread: the throttle decides there, and only a passing report
// costs the engine a status.
ModelHub::ProgressHandler WhisperEngine::progressHandler()
{
    return [throttle = progressThrottle_, weakEngine = weak_from_this()](const ModelHub::Progress& progress) {
        // Only expired() is asked here. A lock() could make this thread the last owner and destroy
        // the engine away from the main thread; the posted call takes its lock there.
        if (weakEngine.expired())
            return;
        const float shown = DownloadProgressThrottle::shownFraction(progress.fraction());
        if (!shouldReportProgress(*throttle, shown))
            return;
        const int percent = DownloadProgressThrottle::percent(shown);
        Scheduler::main().post([weakEngine, shown, percent] {
            if (const auto engine = weakEngine.lock())
                engine->reportDownloadProgress(shown, percent);
        });
    };
}

Async<std::shared_ptr<const WhisperRecognizer>> WhisperEngine::createRecognizer(const QString& modelFile) const
{
    // Loader and path are copied into the work, because modelFile refers to a temporary of the
    // caller.
    auto work = onWorker([load = environment_.loadRecognizer, modelFile] { return load(modelFile); });
    co_return co_await work;
}

QString WhisperEngine::variantFolder(WhisperModelVariant variant) const
{
    const QString models = environment_.modelsFolder.isEmpty() ? modelsDirectory() : environment_.modelsFolder;
    // The layout is <models folder>/models/<repository>/<variant>. The download, isPresent and
    // modelFile all build on it, so a change here makes stored models count as absent.
    return models + QLatin1String("/models/") + environment_.repository + u'/' + variant.rawValue();
}

QString WhisperEngine::modelFile(WhisperModelVariant variant) const
{
    return variantFolder(variant) + u'/' + SpeechModelFile::of(variant).name;
}

bool WhisperEngine::isPresent(WhisperModelVariant variant) const
{
    // Both files are needed: the marker alone says nothing once the model file was deleted, and a
    // model file alone may be incomplete.
    return QFileInfo(modelFile(variant)).isFile()
           && QFileInfo(variantFolder(variant) + u'/' + completionMarker).isFile();
}

std::vector<float> WhisperEngine::paddedForShortClips(std::vector<float> samples)
{
    // A clip of 2 s has 32,000 samples and comes back with 4,800 + 32,000 + 4,800 = 41,600, or 2.6
    // s. One of exactly 3 s, 48,000 samples, is returned unchanged.
    if (double(samples.size()) / sampleRate >= shortClipSeconds)
        return samples;
    std::vector<float> padded(paddingSampleCount, 0.0f);
    padded.insert(padded.end(), samples.begin(), samples.end());
    padded.insert(padded.end(), paddingSampleCount, 0.0f);
    return padded;
}

Async<QString> WhisperEngine::transcribe(std::vector<float> audioSamples)
{
    const auto self = shared_from_this();
    const TranscriptionOutput output = co_await transcribeWithLanguage(std::move(audioSamples));
    co_return output.text;
}

Async<TranscriptionOutput> WhisperEngine::transcribeWithLanguage(std::vector<float> audioSamples)
{
    const auto self = shared_from_this();
    // 1,600 samples are 0.1 s. Anything shorter, an empty clip included, gets the empty output
    // before the model is even loaded.
    if (audioSamples.size() < minimumSampleCount) {
        Trace::line(QStringLiteral("Aufnahme zu kurz (%1 Samples).").arg(audioSamples.size()));
        co_return TranscriptionOutput{};
    }
    // While a load runs, the recogniser still held belongs to the former variant, so the clip
    // waits for the new one. A failed load ends the transcription with its error.
    if (!recognizer_ || isLoading_) {
        Trace::line(QStringLiteral("Modell noch nicht bereit oder lädt. Rufe prepareModel() auf..."));
        co_await prepareModel();
    }
    // This copy keeps the recogniser alive through detection and decoding, even if another load
    // replaces or resets recognizer_ meanwhile.
    const std::shared_ptr<const WhisperRecognizer> recognizer = recognizer_;
    if (!recognizer)
        throw WhisperEngineError(WhisperEngineError::modelNotReady);

    std::vector<float> samples = paddedForShortClips(std::move(audioSamples));
    // Measured after padding: a 2 s clip counts as 2.6 s in the comparison with
    // shortRecordingSeconds below and in what the resolver remembers.
    const double duration = double(samples.size()) / sampleRate;
    // Copied before the detection suspends, so a call of setLanguage in between applies to the
    // next clip, not to this one.
    const TranscriptionLanguage language = selectedLanguage_;
    std::optional<QString> decodingLanguage = language.languageCode();
    if (language.isAuto() && duration <= AutoLanguageResolver::shortRecordingSeconds)
        decodingLanguage = co_await resolveLanguage(recognizer, samples, duration);

    Trace::line(QStringLiteral("Starte Inferenz auf der CPU: %1s Audio (Sprache: %2)...")
                    .arg(duration, 0, 'f', 2)
                    .arg(language.rawValue()));
    // The clock starts after language detection, so the time traced below covers the decoding and
    // any wait for a worker, but not the detection.
    const double start = monotonicSeconds();
    const bool translates = currentMode_ == TranscriptionMode::translate;
    SpeechRecognizer::DecodingOptions options = decodingOptions(*recognizer, decodingLanguage);
    options.task = translates ? SpeechRecognizer::Task::Translate : SpeechRecognizer::Task::Transcribe;
    // The samples are moved, not copied, and must not be used after this line; duration was
    // computed earlier for that reason.
    auto work = onWorker(
        [recognizer, samples = std::move(samples), options] { return recognizer->transcribe(samples, options); });
    const std::vector<SpeechRecognizer::TranscriptionResult> results = co_await work;
    const double elapsedMs = (monotonicSeconds() - start) * 1000.0;

    QStringList texts;
    double encoderSeconds = 0.0;
    double decoderSeconds = 0.0;
    for (const SpeechRecognizer::TranscriptionResult& result : results) {
        texts.append(QString::fromStdString(result.text));
        encoderSeconds += result.encoderSeconds;
        decoderSeconds += result.decoderSeconds;
    }
    const QString text = texts.join(u' ').trimmed();

    // The first source that applies wins: "en" for a translation, then the language the decoder
    // was given, then what the first result reports. A reported code outside the supported list
    // leaves the language unset.
    std::optional<QString> languageCode;
    if (translates) {
        languageCode = QStringLiteral("en");
    } else if (decodingLanguage) {
        languageCode = decodingLanguage;
    } else {
        const QString reported =
            results.empty() ? QString() : QString::fromStdString(results.front().language).toLower();
        if (TranscriptionLanguage::supportedCodes().contains(reported))
            languageCode = reported;
    }
    // The last two texts are inserted by one arg call, so a "%2" or "%3" that occurs in the
    // dictated text is not taken for a placeholder.
    Trace::sensitive(QStringLiteral("CPU-Transkription in %1ms abgeschlossen (Sprache: %2): '%3'")
                         .arg(elapsedMs, 0, 'f', 1)
                         .arg(languageCode.value_or(QStringLiteral("unbekannt")), text));
    co_return TranscriptionOutput{text, languageCode, encoderSeconds, decoderSeconds};
}

Async<std::optional<QString>> WhisperEngine::resolveLanguage(std::shared_ptr<const WhisperRecognizer> recognizer,
                                                             const std::vector<float>& samples,
                                                             double durationSeconds) const
{
    const AutoLanguageResolver resolver(*environment_.defaults, PreferredLanguages::current());
    std::optional<QString> detected;
    std::optional<float> logProbability;
    // The samples are copied here, unlike in the decoding, because the caller still needs them
    // afterwards.
    auto work = onWorker([recognizer, samples] { return recognizer->detectLanguage(samples); });
    try {
        const SpeechRecognizer::LanguageDetection detection = co_await work;
        detected = QString::fromStdString(detection.code);
        // A detected code without an entry in the table keeps its code but has no probability, and
        // the resolver is told so by the empty optional.
        if (const auto found = detection.logProbabilities.find(detection.code);
            found != detection.logProbabilities.end())
            logProbability = found->second;
    } catch (...) {
        // Without a detection the resolver decides on the user's languages alone.
    }
    // The language is settled before this detection is remembered, so a clip cannot influence its
    // own choice through the stored history.
    const std::optional<QString> decodingLanguage = resolver.resolve(detected, logProbability);
    resolver.remember(detected, logProbability, durationSeconds);
    // A missing probability is traced as 0.0, so that figure beside a detected "-" means that
    // detection failed.
    Trace::line(QStringLiteral("Auto language: detected %1 (logP %2), using %3")
                    .arg(detected.value_or(QStringLiteral("-")), decimal(logProbability.value_or(0.0f)),
                         decodingLanguage.value_or(QStringLiteral("Whisper"))));
    co_return decodingLanguage;
}

SpeechRecognizer::DecodingOptions WhisperEngine::decodingOptions(const WhisperRecognizer& recognizer,
                                                                 const std::optional<QString>& language) const
{
    SpeechRecognizer::DecodingOptions options;
    // Without a language the option keeps its default. The task is not set here either:
    // transcribeWithLanguage adds it to the returned options.
    if (language)
        options.language = language->toStdString();
    options.sampleLength = recognizer.maxTokenContext();
    options.suppressBlank = true;
    options.suppressTokens.clear();
    // Read anew for every transcription, so a changed dictionary takes effect with the next clip
    // and needs no reload of the model.
    const QString promptContext = environment_.dictionary->whisperPromptContext();
    if (!promptContext.isEmpty()) {
        // Passed whole: the recogniser keeps the newest tokens that fit its context.
        options.promptTokens = recognizer.encode(promptContext).value_or(std::vector<int>{});
    }
    options.logProbThreshold = -1.0;
    options.noSpeechThreshold = 0.6;
    options.windowClipTime = 1.0;
    return options;
}
