#pragma once

#include "Base/Async.h"
#include "Base/Logger.h"
#include "Base/NotificationCenter.h"
#include "Base/Scheduler.h"
#include "Base/Task.h"
#include "FloatingHUD/HUDState.h"
#include "LocalInference/InferenceStatus.h"
#include "SystemIntegration/DeepContext.h"
#include "SystemIntegration/KeyAction.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class AudioCaptureService;
class HUDController;
class LLMPostProcessor;
class PreferencesManager;
class ProgramWindows;
class ShortcutManager;
class WhisperEngine;

// Carries each dictation from the trigger key to the inserted text: serialises the key
// actions, starts, cancels and stops recordings, runs the pipeline from the samples to the
// insertion with its messages in the floating status panel, keeps the speech model's status
// line, recovers the key watch when the permission arrives and registers the scratchpad's
// hot key.
//
// Main thread. Its operations suspend while the speech engine, the language model, the
// insertion or a pause runs; key actions wait for each other, but the panel's stop button
// and the maximum-length stop run beside them, so every operation tests the state it acts on
// when it runs. Made with std::make_shared: a running operation keeps the controller alive.
class DictationController : public QObject, public std::enable_shared_from_this<DictationController> {
    Q_OBJECT
    Q_PROPERTY(QString currentModelStatusText READ currentModelStatusText NOTIFY currentModelStatusTextChanged)

public:
    DictationController(ShortcutManager& shortcutManager, AudioCaptureService& audioCapture,
                        HUDController& hudController, WhisperEngine& whisperEngine, LLMPostProcessor& llmPostProcessor,
                        PreferencesManager& preferences, ProgramWindows& windows);
    ~DictationController() override;

    // Start-up steps, in the order the application calls them.
    void setupAudioLevelObserver();
    void setupCaptureEventObserver();
    void setupShortcutHandling();
    void setupPermissionAutoRecovery();
    void setupGlobalScratchpadHotkey();
    void setupModelLifecycle();
    void setupHUDCallbacks();
    // Ends the key watch, the recovery poll, the loops, the last key action and the hot key.
    void shutDown();

    // Key actions, one after another in the order they arrive.
    void enqueueKeyAction(KeyAction action);
    Async<> performKeyAction(KeyAction action);
    // Starts a recording unless a dictation is processed, a password field has the focus or
    // the target application is blocked.
    void handlePushToTalkStart(bool isHandsFree);
    // Discards a running recording without transcribing it.
    void handlePushToTalkCancel();
    // The pipeline: from the end of the recording to the inserted text. Returns after its
    // last pause; after an error, the panel and the processing flag are reset 2.5 s later. A
    // message in the panel that says why the recording ended stays endingMessageSeconds before
    // the pipeline shows its own.
    Async<> handlePushToTalkStop(double endingMessageSeconds = 0);
    void handleCaptureInterruption(const QString& reason);
    Async<> handleMaximumDurationReached();

    void handleModelStatusUpdate(const InferenceStatus& status);
    // The speech model's line in the status menu.
    QString currentModelStatusText() const { return currentModelStatusText_; }
    // Why the speech model could not be prepared, as its error status says; empty unless the
    // latest status is an error.
    QString currentModelFailure() const { return currentModelFailure_; }
    static QString modelStatusText(const InferenceStatus& status);

    void checkAndRecoverPermissionsIfNeeded();
    void stopPermissionRecoveryTimer();
    void applicationDidBecomeActiveHandler();
    void handleScratchpadShortcutChanged();
    void handleTriggerKeyChanged(const Notification& notification);
    // While no key is stored, a layout change may make another key the one in force.
    void followDefaultTriggerKey();

    // Hides the panel after the delay, unless a newer dictation took it over meanwhile.
    void scheduleDelayedHide(double seconds);

    bool isProcessing() const { return isProcessing_; }
    bool isHandsFreeMode() const { return isHandsFreeMode_; }
    // A hands-free recording goes on when the trigger key is released.
    void setHandsFreeMode(bool isHandsFree) { isHandsFreeMode_ = isHandsFree; }
    const std::optional<DeepContext>& currentDeepContext() const { return currentDeepContext_; }
    bool isPermissionRecoveryPolling() const { return permissionRecoveryTimer_.has_value(); }
    std::optional<quint32> scratchpadHotKeyIdentifier() const { return scratchpadHotKeyIdentifier_; }

    static constexpr double refusalHideSeconds = 2.0;
    static constexpr double silenceMessageSeconds = 0.7;
    // As long as the pipeline's other brief messages.
    static constexpr double maximumLengthMessageSeconds = silenceMessageSeconds;
    static constexpr double refusedTargetMessageSeconds = 2.2;
    static constexpr double insertedMessageSeconds = 0.65;
    static constexpr double errorResetSeconds = 2.5;
    static constexpr double permissionPollSeconds = 1.5;
    static constexpr int permissionAttemptLimit = 20;

signals:
    void currentModelStatusTextChanged(const QString& text);
    void currentModelFailureChanged(const QString& failure);
    // Something the status menu shows changed; the menu is built anew.
    void statusMenuRebuildRequested();

private:
    struct InjectionTargetVerdict {
        // None: allowed.
        std::optional<QString> blockedReason;
    };

    InjectionTargetVerdict evaluateInjectionTarget();
    void showHUD(HUDState state);
    // "Transcribing...", or "Loading model..." while the speech model is not ready.
    void showTranscriptionStart();
    // Shows a failed save of the history not told yet; false when there is none.
    bool tellHistorySaveFailure();
    void beginHUDSession();
    Async<> endWithMessage(QString message);
    void failPipeline(const std::exception_ptr& error);
    Async<QString> finalText(const QString& recognized, const std::optional<QString>& languageCode,
                             const QString& appName, double duration);
    void schedulePermissionPoll();

    Logger logger_{QStringLiteral("AppDelegate")};
    ShortcutManager& shortcutManager_;
    AudioCaptureService& audioCapture_;
    HUDController& hudController_;
    WhisperEngine& whisperEngine_;
    LLMPostProcessor& llmPostProcessor_;
    PreferencesManager& preferences_;
    ProgramWindows& windows_;

    Task<> audioLevelTask_;
    Task<> captureEventTask_;
    Task<> keyActionChain_;
    std::optional<Scheduler::TimerId> permissionRecoveryTimer_;
    qint64 permissionRecoveryAttempts_ = 0;
    std::optional<quint32> scratchpadHotKeyIdentifier_;
    bool isProcessing_ = false;
    bool isHandsFreeMode_ = false;
    std::optional<DeepContext> currentDeepContext_;
    QString currentModelStatusText_;
    QString currentModelFailure_;
    // Counts the dictations (and refused starts) that took over the panel; a delayed hide
    // belongs to the one it was scheduled in.
    quint64 hudSession_ = 0;
    std::vector<NotificationCenter::ObserverId> observers_;
};
