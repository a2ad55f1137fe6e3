#include "EllowmarchApp/DictationController.h"

#include "Base/Sleep.h"
#include "Base/Trace.h"
#include "CoreAudioEngine/AudioCaptureError.h"
#include "CoreAudioEngine/AudioCaptureService.h"
#include "CoreAudioEngine/MediaControlService.h"
#include "CoreAudioEngine/VADService.h"
#include "EllowmarchApp/PipelineTimings.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/ProgramWindows.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"
#include "FloatingHUD/HUDController.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Workspace.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/AppContextDetector.h"
#include "SystemIntegration/CommandIntentDetector.h"
#include "SystemIntegration/ContextReader.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/PasswordGuard.h"
#include "SystemIntegration/ShortcutManager.h"
#include "SystemIntegration/TextInjectionService.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

constexpr int sampleRate = 16000;
constexpr float trimThreshold = 0.006f;
constexpr double trimPaddingSeconds = 0.15;
constexpr float speechThreshold = 0.008f;
constexpr qint64 maximumRecordingMinutes = 10;

std::optional<QString> frontmostBundleIdentifier()
{
    const auto frontmost = Workspace::shared().frontmostApplication();
    return frontmost ? frontmost->bundleIdentifier : std::nullopt;
}

QString passwordFieldText()
{
    return EllowmarchL10n::tr(QStringLiteral("Password field detected"), QStringLiteral("Passwortfeld erkannt"));
}

QString appBlockedText()
{
    return EllowmarchL10n::tr(QStringLiteral("App blocked"), QStringLiteral("App gesperrt"));
}

} // namespace

DictationController::DictationController(ShortcutManager& shortcutManager, AudioCaptureService& audioCapture,
                                         HUDController& hudController, WhisperEngine& whisperEngine,
                                         LLMPostProcessor& llmPostProcessor, PreferencesManager& preferences,
                                         ProgramWindows& windows)
    : shortcutManager_(shortcutManager),
      audioCapture_(audioCapture),
      hudController_(hudController),
      whisperEngine_(whisperEngine),
      llmPostProcessor_(llmPostProcessor),
      preferences_(preferences),
      windows_(windows),
      currentModelStatusText_(EllowmarchL10n::tr(QStringLiteral("Whisper Small · Ready (CPU)"),
                                                 QStringLiteral("Whisper Small · Bereit (CPU)")))
{
}

DictationController::~DictationController()
{
    for (const NotificationCenter::ObserverId observer : observers_)
        NotificationCenter::defaultCenter().removeObserver(observer);
    if (permissionRecoveryTimer_)
        Scheduler::main().cancel(*permissionRecoveryTimer_);
}

// ---- Key actions and the start of a dictation ------------------------------------------

void DictationController::setupShortcutHandling()
{
    connect(&shortcutManager_, &ShortcutManager::keyActionTriggered, this,
            [this](KeyAction action) { enqueueKeyAction(action); });
    const auto weak = weak_from_this();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(NotificationNames::ellowMarchTriggerKeyChanged, [weak](const Notification& notification) {
            if (const auto self = weak.lock())
                self->handleTriggerKeyChanged(notification);
        }));
    observers_.push_back(
        center.addObserver(NotificationNames::ellowMarchScratchpadShortcutChanged, [weak](const Notification&) {
            if (const auto self = weak.lock())
                self->handleScratchpadShortcutChanged();
        }));
    connect(&DefaultTriggerKey::shared(), &DefaultTriggerKey::changed, this, [this] { followDefaultTriggerKey(); });
    shortcutManager_.startMonitoring();
    logger_.info(QStringLiteral("Shortcut-Überwachung aktiv."));
    emit statusMenuRebuildRequested();
}

void DictationController::enqueueKeyAction(KeyAction action)
{
    Task<> previous = keyActionChain_;
    keyActionChain_ = Task<>::run([weak = weak_from_this(), previous, action]() -> Async<> {
        co_await previous;
        if (const auto self = weak.lock())
            co_await self->performKeyAction(action);
    });
}

Async<> DictationController::performKeyAction(KeyAction action)
{
    switch (action) {
    case KeyAction::pushToTalkStart:
        if (!isHandsFreeMode_) {
            handlePushToTalkStart(false);
        } else {
            isHandsFreeMode_ = false;
            co_await handlePushToTalkStop();
        }
        break;
    case KeyAction::pushToTalkEnd:
        if (!isHandsFreeMode_)
            co_await handlePushToTalkStop();
        break;
    // A chord on the second press of a double tap cancels the hands-free take the press
    // started; in every other cancel hands-free is off already.
    case KeyAction::pushToTalkCancel:
        isHandsFreeMode_ = false;
        handlePushToTalkCancel();
        break;
    case KeyAction::handsFreeToggle:
        isHandsFreeMode_ = !isHandsFreeMode_;
        if (isHandsFreeMode_)
            handlePushToTalkStart(true);
        else
            co_await handlePushToTalkStop();
        break;
    }
}

void DictationController::handlePushToTalkStart(bool isHandsFree)
{
    if (isProcessing_)
        return;
    beginHUDSession();
    if (PasswordGuard::isSecureFieldFocused()) {
        logger_.error(QStringLiteral("Diktat blockiert: Passwortfeld fokussiert."));
        showHUD(HUDState::error(passwordFieldText()));
        scheduleDelayedHide(refusalHideSeconds);
        return;
    }
    currentDeepContext_ = ContextReader::captureDeepContext();
    if (AppBlacklistManager::shared().isBlacklisted(currentDeepContext_->bundleId)) {
        logger_.error(QStringLiteral("Diktat blockiert: App steht auf der Blacklist (%1)."),
                      {currentDeepContext_->bundleId.value_or(QStringLiteral("-"))});
        showHUD(HUDState::error(appBlockedText()));
        scheduleDelayedHide(refusalHideSeconds);
        return;
    }
    MediaControlService::shared().pauseIfPlaying();
    logger_.info(QStringLiteral("Aufnahme gestartet (Hands-Free: %1, CommandMode: %2)."),
                 {isHandsFree, currentDeepContext_->isCommandModeCandidate});
    preferences_.playRecordingStart();
    showHUD(isHandsFree ? HUDState::handsFree(0) : HUDState::recording(0));
    try {
        audioCapture_.startRecording();
    } catch (const AudioCaptureError& error) {
        logger_.error(QStringLiteral("Fehler beim Start der Aufnahme: %1"), {error.localizedDescription()});
        showHUD(
            HUDState::error(EllowmarchL10n::tr(QStringLiteral("Microphone error"), QStringLiteral("Mikrofonfehler"))));
        MediaControlService::shared().resumeIfWasPlaying();
        scheduleDelayedHide(refusalHideSeconds);
    }
}

void DictationController::handlePushToTalkCancel()
{
    if (!audioCapture_.isRecording())
        return;
    try {
        audioCapture_.stopRecording();
    } catch (const AudioCaptureError&) {
        // The take is discarded either way.
    }
    logger_.info(QStringLiteral("Erster Tap eines Double-Taps verworfen, keine Transkription."));
    isProcessing_ = false;
    currentDeepContext_.reset();
    hudController_.hide();
    MediaControlService::shared().resumeIfWasPlaying();
}

void DictationController::setupAudioLevelObserver()
{
    audioLevelTask_ = Task<>::run([weak = weak_from_this(), stream = audioCapture_.audioLevelStream()]() -> Async<> {
        QPointer<HUDController> hud;
        if (const auto self = weak.lock())
            hud = &self->hudController_;
        while (hud) {
            const std::optional<float> level = co_await stream.next();
            if (!level || !hud)
                break;
            hud->viewModel().updateAudioLevel(*level);
        }
    });
}

void DictationController::setupCaptureEventObserver()
{
    captureEventTask_ =
        Task<>::run([weak = weak_from_this(), stream = audioCapture_.captureEventStream()]() -> Async<> {
            if (weak.expired())
                co_return;
            while (const std::optional<AudioCaptureEvent> event = co_await stream.next()) {
                const auto self = weak.lock();
                if (!self)
                    break;
                if (event->kind() == AudioCaptureEvent::Kind::interrupted)
                    self->handleCaptureInterruption(event->reason());
                else
                    co_await self->handleMaximumDurationReached();
            }
        });
}

void DictationController::handleCaptureInterruption(const QString& reason)
{
    logger_.error(QStringLiteral("Aufnahme unterbrochen: %1"), {reason});
    isHandsFreeMode_ = false;
    isProcessing_ = false;
    currentDeepContext_.reset();
    beginHUDSession();
    showHUD(HUDState::error(
        EllowmarchL10n::tr(QStringLiteral("Recording interrupted"), QStringLiteral("Aufnahme unterbrochen"))));
    MediaControlService::shared().resumeIfWasPlaying();
    scheduleDelayedHide(refusalHideSeconds);
}

Async<> DictationController::handleMaximumDurationReached()
{
    const auto self = shared_from_this();
    logger_.error(QStringLiteral("Maximale Aufnahmedauer von %1 Minuten erreicht. Aufnahme wird automatisch beendet."),
                  {maximumRecordingMinutes});
    isHandsFreeMode_ = false;
    showHUD(HUDState::processing(
        EllowmarchL10n::tr(QStringLiteral("Maximum length reached"), QStringLiteral("Maximale Länge erreicht"))));
    co_await handlePushToTalkStop(maximumLengthMessageSeconds);
}

void DictationController::setupHUDCallbacks()
{
    hudController_.viewModel().onStopHandsFree = [weak = weak_from_this()] {
        Task<>::run([weak]() -> Async<> {
            if (const auto self = weak.lock()) {
                self->isHandsFreeMode_ = false;
                co_await self->handlePushToTalkStop();
            }
        });
    };
}

// ---- The pipeline -------------------------------------------------------------------------

Async<> DictationController::handlePushToTalkStop(double endingMessageSeconds)
{
    // Nothing suspends before the samples are taken, so of two stops only the first finds a
    // recording; the other ends here without a trace.
    if (!audioCapture_.isRecording())
        co_return;
    const auto self = shared_from_this();
    const double pipelineStart = Scheduler::main().now();
    logger_.info(QStringLiteral("Aufnahme beendet. Starte Pipeline..."));
    isProcessing_ = true;
    beginHUDSession();
    if (endingMessageSeconds <= 0)
        showTranscriptionStart();

    std::vector<float> samples;
    try {
        samples = audioCapture_.stopRecording();
    } catch (const AudioCaptureError&) {
        failPipeline(std::current_exception());
        co_return;
    }
    // The take is claimed, so no key action ends it while the panel still shows the message.
    if (endingMessageSeconds > 0) {
        co_await sleepFor(endingMessageSeconds);
        showTranscriptionStart();
    }
    if (samples.empty()) {
        hudController_.hide();
        MediaControlService::shared().resumeIfWasPlaying();
        isProcessing_ = false;
        co_return;
    }

    std::vector<float> trimmed =
        VADService::trimSilence(std::move(samples), sampleRate, trimThreshold, trimPaddingSeconds);
    if (trimmed.empty() || !VADService::hasSpeech(trimmed, speechThreshold)) {
        Trace::line(QStringLiteral("Keine signifikante Sprache im Audio gefunden."));
        co_await endWithMessage(
            EllowmarchL10n::tr(QStringLiteral("No speech detected"), QStringLiteral("Keine Sprache erkannt")));
        co_return;
    }
    const double duration = double(trimmed.size()) / sampleRate;
    Trace::line(QStringLiteral("Audio-Aufnahme beendet (%1 Samples). Starte CPU-Transkription "
                               "(Sprache: %2)...")
                    .arg(trimmed.size())
                    .arg(whisperEngine_.currentLanguage().rawValue()));

    PipelineTimings timings;
    timings.preparation = Scheduler::main().now() - pipelineStart;
    TranscriptionOutput output;
    std::exception_ptr failure;
    try {
        output = co_await whisperEngine_.transcribeWithLanguage(std::move(trimmed));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failPipeline(failure);
        co_return;
    }
    timings.recognition = Scheduler::main().now() - pipelineStart - timings.preparation;
    timings.encoder = output.encoderSeconds;
    timings.decoder = output.decoderSeconds;
    Trace::sensitive(QStringLiteral("Whisper Rohtext (%1): '%2'")
                         .arg(output.languageCode.value_or(QStringLiteral("?")), output.text));
    if (output.text.isEmpty()) {
        co_await endWithMessage(
            EllowmarchL10n::tr(QStringLiteral("No text recognized"), QStringLiteral("Kein Text erkannt")));
        co_return;
    }

    const QString appName = currentDeepContext_
                                ? currentDeepContext_->appName
                                : EllowmarchL10n::tr(QStringLiteral("Target app"), QStringLiteral("Zielanwendung"));
    const double postProcessingStart = Scheduler::main().now();
    timings.polished = preferences_.isSmartRewriteEnabled();
    const QString text = co_await finalText(output.text, output.languageCode, appName, duration);
    timings.postProcessing = Scheduler::main().now() - postProcessingStart;
    Trace::sensitive(QStringLiteral("Endergebnis: '%1'").arg(text));

    const InjectionTargetVerdict verdict = evaluateInjectionTarget();
    if (verdict.blockedReason) {
        logger_.error(QStringLiteral("Injektion blockiert: %1"), {*verdict.blockedReason});
        MediaControlService::shared().resumeIfWasPlaying();
        showHUD(HUDState::error(*verdict.blockedReason));
        co_await sleepFor(refusedTargetMessageSeconds);
        if (!tellHistorySaveFailure())
            hudController_.hide();
        isProcessing_ = false;
        co_return;
    }

    timings.untilPaste = Scheduler::main().now() - pipelineStart;
    Trace::line(timings.traceLine());
    Trace::line(QStringLiteral("Führe Text-Injektion in '%1' durch...").arg(appName));
    if (!co_await TextInjectionService::inject(text)) {
        // The text stays on the clipboard for the user to paste.
        logger_.error(QStringLiteral("Injektion fehlgeschlagen: die Einfüge-Tastenkombination konnte nicht gesendet "
                                     "werden."));
        MediaControlService::shared().resumeIfWasPlaying();
        showHUD(HUDState::error(
            EllowmarchL10n::tr(QStringLiteral("Paste failed – the text is on the clipboard"),
                               QStringLiteral("Einfügen fehlgeschlagen – der Text liegt in der Zwischenablage"))));
        co_await sleepFor(refusedTargetMessageSeconds);
        if (!tellHistorySaveFailure())
            hudController_.hide();
        isProcessing_ = false;
        co_return;
    }
    Trace::line(QStringLiteral("Text erfolgreich injiziert!"));
    preferences_.playTranscriptionSuccess();
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchDidTranscribeText, {},
                                             {{QStringLiteral("text"), text},
                                              {QStringLiteral("rawText"), output.text},
                                              {QStringLiteral("appName"), appName}});

    showHUD(HUDState::finished(EllowmarchL10n::HUD::inserted()));
    co_await sleepFor(insertedMessageSeconds);
    // A warning that the history cannot be saved takes the panel this once, in place of the
    // quick-copy pill.
    if (!tellHistorySaveFailure()) {
        if (preferences_.isQuickCopyEnabled()) {
            hudController_.viewModel().triggerQuickCopy(text);
            hudController_.show();
            hudController_.updatePosition();
        } else {
            hudController_.hide();
        }
    }
    MediaControlService::shared().resumeIfWasPlaying();
    isProcessing_ = false;
}

// Editing by voice applies the instruction to the selection; ordinary dictation is polished
// or cleaned in the target's style and its snippets expanded. Either way the history gets
// the entry.
Async<QString> DictationController::finalText(const QString& recognized, const std::optional<QString>& languageCode,
                                              const QString& appName, double duration)
{
    const auto self = shared_from_this();
    const std::optional<DeepContext> context = currentDeepContext_;
    const bool editsSelection = context && context->isCommandModeCandidate && context->selectedText
                                && !context->selectedText->isEmpty()
                                && CommandIntentDetector::isTransformationCommand(recognized, *context->selectedText);
    if (editsSelection) {
        showHUD(HUDState::processing(
            EllowmarchL10n::tr(QStringLiteral("Transforming..."), QStringLiteral("Transformiere..."))));
        Trace::sensitive(QStringLiteral("Führe Voice Command Mode aus auf: '%1' mit Befehl: '%2'")
                             .arg(*context->selectedText, recognized));
        const QString transformed = co_await llmPostProcessor_.transformCommand(*context->selectedText, recognized);
        HistoryManager::shared().add(transformed, recognized, appName, true, duration);
        co_return transformed;
    }

    const QString preset = AppContextDetector::resolvePreset(context ? context->bundleId : std::nullopt,
                                                             context ? std::optional(context->appName) : std::nullopt);
    logger_.info(QStringLiteral("Ziel-App: '%1' -> Erkannter Stil: '%2'"), {appName, preset});
    QString cleaned;
    if (preferences_.isSmartRewriteEnabled()) {
        showHUD(HUDState::processing(EllowmarchL10n::HUD::optimizing()));
        cleaned = co_await llmPostProcessor_.rewriteWithLLM(recognized, preset, languageCode);
    } else {
        showHUD(HUDState::processing(EllowmarchL10n::HUD::processing()));
        cleaned = llmPostProcessor_.process(recognized, preset, languageCode);
    }
    const QString expanded = SnippetManager::shared().expandSnippets(cleaned);
    HistoryManager::shared().add(expanded, recognized, appName, false, duration);
    co_return expanded;
}

DictationController::InjectionTargetVerdict DictationController::evaluateInjectionTarget()
{
    if (PasswordGuard::isSecureFieldFocused())
        return {passwordFieldText()};
    const std::optional<QString> frontmost = frontmostBundleIdentifier();
    if (AppBlacklistManager::shared().isBlacklisted(frontmost))
        return {appBlockedText()};
    const std::optional<QString> expected = currentDeepContext_ ? currentDeepContext_->bundleId : std::nullopt;
    if (expected == frontmost)
        return {};
    logger_.error(QStringLiteral("Zielanwendung gewechselt: erwartet '%1', aktiv '%2'. Injektion abgebrochen."),
                  {expected.value_or(QStringLiteral("-")), frontmost.value_or(QStringLiteral("-"))});
    return {EllowmarchL10n::tr(QStringLiteral("Target app changed"), QStringLiteral("Ziel-App gewechselt"))};
}

Async<> DictationController::endWithMessage(QString message)
{
    const auto self = shared_from_this();
    showHUD(HUDState::error(std::move(message)));
    co_await sleepFor(silenceMessageSeconds);
    hudController_.hide();
    MediaControlService::shared().resumeIfWasPlaying();
    isProcessing_ = false;
}

void DictationController::failPipeline(const std::exception_ptr& error)
{
    const QString description = ErrorText::describe(error);
    Trace::line(QStringLiteral("Pipeline-Fehler: %1").arg(description));
    logger_.error(QStringLiteral("Fehler in der Transkriptionspipeline: %1"), {description});
    showHUD(HUDState::error(EllowmarchL10n::tr(QStringLiteral("Error: "), QStringLiteral("Fehler: ")) + description));
    MediaControlService::shared().resumeIfWasPlaying();
    const quint64 session = hudSession_;
    Scheduler::main().schedule(errorResetSeconds, [weak = weak_from_this(), session] {
        const auto self = weak.lock();
        if (!self)
            return;
        if (self->hudSession_ == session)
            self->hudController_.hide();
        self->isProcessing_ = false;
    });
}

// ---- The floating status panel ----------------------------------------------------------

// The history is written after the entry is added, off the main thread; a write that failed
// by the end of a dictation is told in the panel once, after the dictation's own message.
bool DictationController::tellHistorySaveFailure()
{
    const std::optional<QString> reason = StoreSaveStatus::shared().takeUntoldFailure(StoreSaveStatus::Store::history);
    if (!reason)
        return false;
    showHUD(
        HUDState::error(StoreSaveStatus::headline(StoreSaveStatus::Store::history) + QStringLiteral(": ") + *reason));
    scheduleDelayedHide(refusedTargetMessageSeconds);
    return true;
}

void DictationController::showHUD(HUDState state)
{
    hudController_.updateState(std::move(state));
}

void DictationController::showTranscriptionStart()
{
    showHUD(HUDState::processing(
        whisperEngine_.isModelReady()
            ? EllowmarchL10n::tr(QStringLiteral("Transcribing..."), QStringLiteral("Transkribiere..."))
            : EllowmarchL10n::tr(QStringLiteral("Loading model..."), QStringLiteral("Lade Modell..."))));
}

void DictationController::beginHUDSession()
{
    ++hudSession_;
}

void DictationController::scheduleDelayedHide(double seconds)
{
    Scheduler::main().schedule(seconds, [weak = weak_from_this(), session = hudSession_] {
        const auto self = weak.lock();
        if (self && self->hudSession_ == session)
            self->hudController_.hide();
    });
}

// ---- The speech model ---------------------------------------------------------------------

void DictationController::setupModelLifecycle()
{
    Task<>::run([weak = weak_from_this()]() -> Async<> {
        const auto self = weak.lock();
        if (!self)
            co_return;
        self->whisperEngine_.setStatusChangeHandler([weak](const InferenceStatus& status) {
            Scheduler::main().post([weak, status] {
                if (const auto controller = weak.lock())
                    controller->handleModelStatusUpdate(status);
            });
        });
        self->whisperEngine_.setLanguage(self->preferences_.language());
        self->whisperEngine_.setMode(self->preferences_.isTranslateModeEnabled() ? TranscriptionMode::translate
                                                                                 : TranscriptionMode::transcribe);
        std::exception_ptr failure;
        try {
            co_await self->whisperEngine_.prepareModel(self->preferences_.whisperModel());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            self->logger_.error(QStringLiteral("Initialer Modell-Download fehlgeschlagen: %1"),
                                {LogArgument::visible(ErrorText::describe(failure))});
        co_await self->llmPostProcessor_.prepareModel();
    });
}

QString DictationController::modelStatusText(const InferenceStatus& status)
{
    if (const auto* downloading = status.as<InferenceStatus::Downloading>()) {
        const int percent = static_cast<int>(downloading->progress * 100);
        return EllowmarchL10n::tr(QStringLiteral("Whisper · Loading (%1%)...").arg(percent),
                                  QStringLiteral("Whisper · Lade (%1%)...").arg(percent));
    }
    if (status.as<InferenceStatus::Loading>())
        return EllowmarchL10n::tr(QStringLiteral("Whisper · Initializing model..."),
                                  QStringLiteral("Whisper · Initialisiere Modell..."));
    if (const auto* ready = status.as<InferenceStatus::Ready>()) {
        const QString name = ready->modelName.contains(QLatin1String("turbo"))   ? QStringLiteral("Large-v3-Turbo")
                             : ready->modelName.contains(QLatin1String("small")) ? QStringLiteral("Small")
                                                                                 : QStringLiteral("Base");
        return EllowmarchL10n::tr(QStringLiteral("Whisper %1 · Ready (CPU)").arg(name),
                                  QStringLiteral("Whisper %1 · Bereit (CPU)").arg(name));
    }
    if (status.as<InferenceStatus::Error>())
        return EllowmarchL10n::tr(QStringLiteral("Whisper · Error"), QStringLiteral("Whisper · Fehler"));
    return EllowmarchL10n::tr(QStringLiteral("Whisper · Not loaded"), QStringLiteral("Whisper · Nicht geladen"));
}

void DictationController::handleModelStatusUpdate(const InferenceStatus& status)
{
    currentModelStatusText_ = modelStatusText(status);
    if (isProcessing_) {
        if (const auto* downloading = status.as<InferenceStatus::Downloading>())
            showHUD(HUDState::processing(downloading->label));
        else if (const auto* loading = status.as<InferenceStatus::Loading>())
            showHUD(HUDState::processing(loading->label));
        else if (const auto* error = status.as<InferenceStatus::Error>())
            showHUD(HUDState::error(error->message));
    }
    emit currentModelStatusTextChanged(currentModelStatusText_);
    const auto* error = status.as<InferenceStatus::Error>();
    const QString failure = error ? error->message : QString();
    if (failure != currentModelFailure_) {
        currentModelFailure_ = failure;
        emit currentModelFailureChanged(failure);
    }
}

// ---- Permission recovery and the scratchpad hot key -----------------------------------------

void DictationController::setupPermissionAutoRecovery()
{
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActiveHandler();
        });
    }
    if (shortcutManager_.hasEventTap())
        return;
    permissionRecoveryAttempts_ = 0;
    schedulePermissionPoll();
}

// A repeating timer: each firing schedules the next one before it starts its check.
void DictationController::schedulePermissionPoll()
{
    permissionRecoveryTimer_ = Scheduler::main().schedule(permissionPollSeconds, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self || !self->permissionRecoveryTimer_)
            return;
        self->schedulePermissionPoll();
        Scheduler::main().post([weak] {
            if (const auto controller = weak.lock())
                controller->checkAndRecoverPermissionsIfNeeded();
        });
    });
}

void DictationController::checkAndRecoverPermissionsIfNeeded()
{
    if (!ShortcutManager::checkAccessibilityPermissions(false)) {
        if (shortcutManager_.isMonitoring()) {
            shortcutManager_.stopMonitoring();
            emit statusMenuRebuildRequested();
            NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchPermissionsChanged);
        }
        return;
    }
    if (shortcutManager_.hasEventTap()) {
        stopPermissionRecoveryTimer();
        return;
    }
    ++permissionRecoveryAttempts_;
    logger_.info(QStringLiteral("Bedienungshilfen freigegeben. Aktiviere CGEventTap (Versuch %1)..."),
                 {permissionRecoveryAttempts_});
    shortcutManager_.startMonitoring();
    if (shortcutManager_.hasEventTap()) {
        preferences_.playTranscriptionSuccess();
        emit statusMenuRebuildRequested();
        NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchPermissionsChanged);
        stopPermissionRecoveryTimer();
        return;
    }
    if (permissionRecoveryAttempts_ < permissionAttemptLimit)
        return;
    logger_.error(QStringLiteral("CGEventTap konnte trotz erteilter Berechtigung nicht erstellt werden. Polling wird "
                                 "beendet."));
    stopPermissionRecoveryTimer();
}

void DictationController::stopPermissionRecoveryTimer()
{
    if (!permissionRecoveryTimer_)
        return;
    Scheduler::main().cancel(*std::exchange(permissionRecoveryTimer_, std::nullopt));
    logger_.info(QStringLiteral("Berechtigungs-Polling beendet."));
}

void DictationController::applicationDidBecomeActiveHandler()
{
    checkAndRecoverPermissionsIfNeeded();
}

void DictationController::setupGlobalScratchpadHotkey()
{
    GlobalHotKeyCenter& hotKeys = GlobalHotKeyCenter::shared();
    if (scratchpadHotKeyIdentifier_)
        hotKeys.unregisterHotKey(*std::exchange(scratchpadHotKeyIdentifier_, std::nullopt));
    const CustomShortcutModel model = CustomShortcutModel::loadCurrent(preferences_.defaults());
    if (!model.isEnabled || model.validationIssue()) {
        logger_.info(QStringLiteral("Scratchpad shortcut disabled."));
        return;
    }
    // The hot-key centre may call the handler on another thread.
    const auto handler = [weak = weak_from_this()] {
        Scheduler::main().post([weak] {
            if (const auto self = weak.lock())
                self->windows_.toggleScratchpad();
        });
    };
    scratchpadHotKeyIdentifier_ = hotKeys.registerHotKey(model.keyCode, model.carbonModifiers, handler);
    if (scratchpadHotKeyIdentifier_)
        logger_.info(QStringLiteral("Scratchpad shortcut %1 registered."), {model.displayLabel()});
    else
        logger_.error(QStringLiteral("Scratchpad shortcut %1 could not be registered; it is already in use."),
                      {model.displayLabel()});
}

void DictationController::handleScratchpadShortcutChanged()
{
    setupGlobalScratchpadHotkey();
    emit statusMenuRebuildRequested();
}

void DictationController::handleTriggerKeyChanged(const Notification& notification)
{
    const TriggerKey* key = std::any_cast<TriggerKey>(&notification.object);
    if (!key)
        return;
    shortcutManager_.setTriggerKey(*key);
    logger_.info(QStringLiteral("ShortcutManager TriggerKey live aktualisiert auf: %1"), {key->displayName()});
    shortcutManager_.startMonitoring();
    emit statusMenuRebuildRequested();
}

void DictationController::followDefaultTriggerKey()
{
    const TriggerKey key = preferences_.triggerKey();
    if (key == shortcutManager_.triggerKey())
        return;
    shortcutManager_.setTriggerKey(key);
    logger_.info(QStringLiteral("ShortcutManager TriggerKey live aktualisiert auf: %1"), {key.displayName()});
    shortcutManager_.startMonitoring();
    emit statusMenuRebuildRequested();
}

// ---- Shut-down ----------------------------------------------------------------------------

void DictationController::shutDown()
{
    shortcutManager_.stopMonitoring();
    if (permissionRecoveryTimer_)
        Scheduler::main().cancel(*std::exchange(permissionRecoveryTimer_, std::nullopt));
    audioLevelTask_.cancel();
    captureEventTask_.cancel();
    keyActionChain_.cancel();
    if (scratchpadHotKeyIdentifier_)
        GlobalHotKeyCenter::shared().unregisterHotKey(*std::exchange(scratchpadHotKeyIdentifier_, std::nullopt));
}
