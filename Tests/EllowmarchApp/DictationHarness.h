#pragma once

#include "ScriptedLanguageModel.h"
#include "ScriptedRecognizer.h"

#include "Base/UserDefaults.h"
#include "CoreAudioEngine/AudioCaptureService.h"
#include "CoreAudioEngine/MediaControlService.h"
#include "EllowmarchApp/DictationController.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/ProgramWindows.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"
#include "FloatingHUD/HUDController.h"
#include "FloatingHUD/Testing/FakeHUDPanel.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/WhisperEngine.h"
#include "ModelHub/Testing/LoopbackHub.h"
#include "Platform/Testing/FakeAccessibility.h"
#include "Platform/Testing/FakeAudioInput.h"
#include "Platform/Testing/FakeComputeRuntime.h"
#include "Platform/Testing/FakeHotKeySystem.h"
#include "Platform/Testing/FakeKeyEventTap.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeMediaPlayers.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeSyntheticKeyboard.h"
#include "Platform/Testing/FakeSystemSounds.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Windows that only count what was asked of them.
class RecordingWindows : public ProgramWindows {
public:
    void showHistory() override { requests << QStringLiteral("history"); }
    void showHub(const QString& tab) override { requests << QStringLiteral("hub ") + tab; }
    void showScratchpad() override { requests << QStringLiteral("show scratchpad"); }
    void toggleScratchpad() override { requests << QStringLiteral("scratchpad"); }
    bool isOnboardingCompleted() const override { return onboardingCompleted; }
    void showOnboardingIfNeeded(bool force) override { requests << QStringLiteral("onboarding %1").arg(force); }

    bool onboardingCompleted = true;
    QStringList requests;
};

// The dictation controller among the program's real services, on the platform's fakes and
// in virtual time: the capture service on a fake microphone, the speech engine with a
// scripted model (or, without one, a loopback hub that offers it once publishModel() ran), the language model's
// post-processor with a scripted model, the history and snippet stores in a folder of the
// test, the status panel on an in-memory window and the insertion on a fake clipboard and
// keyboard. The editor "Editor" (org.example.Editor) is in front with a plain text field.
class DictationHarness : public testing::Test {
protected:
    explicit DictationHarness(bool modelPresent = true);
    ~DictationHarness() override;

    static std::vector<float> speech(double seconds = 1.0);
    static std::vector<float> silence(double seconds = 1.0);

    // Runs everything due now, waiting for work on other threads.
    void settle() { scheduler_.runUntilIdle(); }
    // Runs the action and, when it ends a recording, the insertion up to the pipeline's
    // last pause.
    void act(KeyAction action);
    // Feeds samples into the running recording.
    void speak(const std::vector<float>& samples);
    // Press, speech, release; returns when the pipeline waits in its last pause.
    void dictate(const std::vector<float>& samples = speech());
    void pressStopButton();
    // Without a model at hand, the launch's preparation fails; afterwards the hub offers it.
    void publishModel();
    // The focused field of the application in front, with a selection or none.
    void focusField(std::optional<QString> selection = std::nullopt, bool password = false);

    // Each state the panel was given, repeats left out ("recording", "processing: Transcribing...").
    QStringList hudStates() const { return hudStates_; }
    bool hudOnScreen() const { return panel_ && panel_->isOnScreen(); }
    QStringList logLines() const { return log_.messages(QStringLiteral("AppDelegate")); }
    std::vector<HistoryItem> history() const { return history_->allItems(); }

    static inline const RunningApplication editor{4242, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};

    VirtualScheduler scheduler_;
    InMemoryLogStore log_;
    UserDefaults defaults_;
    QTemporaryDir folder_;
    FakeWorkspace workspace_;
    FakeAccessibility accessibility_;
    FakeKeyboardAccess keyboardAccess_;
    // As on X11: no Fn, and right Option is the key while none is stored.
    FakeKeyboardLayout keyboardLayout_;
    DefaultTriggerKey defaultTriggerKey_{false, keyboardLayout_};
    FakePasteboard pasteboard_;
    FakeSyntheticKeyboard keyboard_;
    FakeSystemSounds sounds_;
    FakeComputeRuntime computeRuntime_;
    std::shared_ptr<FakeMediaPlayers> players_ = std::make_shared<FakeMediaPlayers>();
    MediaControlService media_{players_};
    AppBlacklistManager blacklist_{defaults_};
    FakeHotKeySystem* hotKeySystem_ = nullptr;
    std::unique_ptr<GlobalHotKeyCenter> hotKeys_;
    std::shared_ptr<FakeAudioInput> microphone_ = std::make_shared<FakeAudioInput>();
    AudioCaptureService capture_{microphone_};
    FakeKeyEventTap* keyTap_ = nullptr;
    std::unique_ptr<ShortcutManager> shortcuts_;
    FakeHUDPanel* panel_ = nullptr;
    std::unique_ptr<HUDController> hud_;
    ModelHub::LoopbackHub hub_;
    std::shared_ptr<ScriptedRecognizer> recognizer_ = std::make_shared<ScriptedRecognizer>();
    std::unique_ptr<PersonalDictionaryInjector> dictionary_;
    std::shared_ptr<WhisperEngine> engine_;
    std::shared_ptr<ScriptedLanguageModel> languageModel_ = std::make_shared<ScriptedLanguageModel>();
    std::unique_ptr<LLMPostProcessor> llm_;
    StoreSaveStatus saveStatus_;
    std::unique_ptr<HistoryManager> history_;
    std::unique_ptr<SnippetManager> snippets_;
    PreferencesManager preferences_{defaults_, sounds_};
    RecordingWindows windows_;
    std::shared_ptr<DictationController> controller_;

    QStringList hudStates_;
    QStringList traces_;
    QStringList pasted_;
    std::vector<QVariantMap> transcribed_;

private:
    void finishInsertion();
    bool isInserting() const;

    NotificationCenter::ObserverId transcribedObserver_ = 0;
};
