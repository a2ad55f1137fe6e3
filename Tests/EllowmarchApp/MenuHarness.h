/*
 * Builds the menu commands for a test from real program parts over fake platform services. A test
 * prepares the fakes or `shell_`, runs an action through `commands_`, lets `scheduler_` carry out
 * waiting work, and then reads the recorded requests, alerts or log messages. Members are
 * constructed from top to bottom and destroyed in reverse, so a member that is built from others
 * has to stand below them, and `commands_` goes before the services above it.
 */
#pragma once

#include "Base/UserDefaults.h"
#include "EllowmarchApp/MenuCommands.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/ShellCommands.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "FloatingHUD/HUDController.h"
#include "FloatingHUD/Testing/FakeHUDPanel.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/LanguageModelRuntime.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Testing/FakeActivationPolicy.h"
#include "Platform/Testing/FakeComputeRuntime.h"
#include "Platform/Testing/FakeKeyEventTap.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeLoginItem.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeSyntheticKeyboard.h"
#include "Platform/Testing/FakeSystemSounds.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A shell that records what it was asked, with a recording that starts and stops at once.
class RecordingShell : public ShellCommands {
public:
    // These requests are appended as text, so `requests` keeps their order and repeats. The tab
    // follows a fixed word: `showHub("general")` would add "hub general".
    void showHub(const QString& tab) override { requests << QStringLiteral("hub ") + tab; }
    void showScratchpad() override { requests << QStringLiteral("show scratchpad"); }
    void toggleScratchpad() override { requests << QStringLiteral("toggle scratchpad"); }
    void showOnboarding() override { requests << QStringLiteral("onboarding"); }
    void checkForUpdates() override { requests << QStringLiteral("updates"); }
    QString currentModelStatusText() const override { return modelStatusText; }
    QString currentModelFailure() const override { return modelFailure; }
    bool isRecording() const override { return recording; }
    // Only the flag changes and `requests` gets no entry, so a test has to look at `handsFree`
    // itself.
    void setHandsFreeMode(bool isHandsFree) override { handsFree = isHandsFree; }
    void startDictation(bool isHandsFree) override;
    Async<> stopDictation() override;

    QString modelStatusText = QStringLiteral("Whisper bereit");
    // Empty means that there is no failure to report; a text here makes the menu show it together
    // with an item to try again.
    QString modelFailure;
    bool recording = false;
    bool handsFree = false;
    QStringList requests;
};

// A language model that cannot be loaded, counting the attempts.
class FailingLanguageModelRuntime : public LanguageModelRuntime {
public:
    Async<std::shared_ptr<const LanguageModelContainer>> load(LanguageModelConfiguration configuration) override;

    int loads = 0;
};

// The menu commands over the program's real settings, shortcut manager, status panel controller,
// speech engine and language-model post-processor, on the platform's fakes and in virtual
// time. Alerts are recorded and answered with `alertAnswer`. English unless a test says so.
class MenuHarness : public testing::Test {
protected:
    MenuHarness();
    ~MenuHarness() override;

    static void useGerman(bool german);
    // Narrows the log to this one category; `log_` itself also holds what other parts logged.
    QStringList messages() const { return log_.messages(QStringLiteral("AppDelegate")); }

    InMemoryLogStore log_;
    VirtualScheduler scheduler_;
    QTemporaryDir folder_;
    UserDefaults defaults_;
    FakeSystemSounds sounds_;
    FakeLoginItem loginItem_;
    FakeActivationPolicy activationPolicy_;
    FakeKeyboardAccess keyboardAccess_;
    FakeKeyboardLayout keyboardLayout_;
    // The first argument tells whether the Fn key can fire; with true, Fn is the default trigger
    // key. It is built from `keyboardLayout_`, which therefore comes first.
    DefaultTriggerKey defaultTriggerKey_{true, keyboardLayout_};
    FakeComputeRuntime computeRuntime_;
    FakeWorkspace workspace_;
    FakePasteboard pasteboard_;
    FakeSyntheticKeyboard keyboard_;
    PreferencesManager preferences_{defaults_, sounds_};
    FakeKeyEventTap* keyTap_ = nullptr;
    std::unique_ptr<ShortcutManager> shortcuts_;
    FakeHUDPanel* panel_ = nullptr;
    std::unique_ptr<HUDController> hud_;
    std::unique_ptr<PersonalDictionaryInjector> dictionary_;
    std::shared_ptr<WhisperEngine> engine_;
    // Kept under its concrete type so that a test can still read `loads`.
    std::shared_ptr<FailingLanguageModelRuntime> languageModel_ = std::make_shared<FailingLanguageModelRuntime>();
    std::unique_ptr<LLMPostProcessor> llm_;
    std::unique_ptr<HistoryManager> history_;
    RecordingShell shell_;
    std::vector<Alert> alerts_;
    // Set this before the action that raises the alert, since the answer is read from here.
    int alertAnswer_ = 0;
    std::unique_ptr<MenuCommands> commands_;
};
