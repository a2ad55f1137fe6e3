#pragma once

#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"
#include "LocalInference/ModelStatusManager.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Testing/FakeActivationPolicy.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeHotKeySystem.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeLoginItem.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeVirtualDesktops.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// What the hub's and the scratchpad's windows meet, on every tab: settings in memory, stores
// in a folder of the test, virtual time, the keyboard permission granted, an in-memory
// clipboard and desktop, English texts, a keyboard without Fn as X11 has it, a speech engine
// that only records what it is asked and a speech model status of the test's own.
class HubTestEnvironment : public testing::Test {
protected:
    // The program's shared status is fed by the speech engine; a test feeds its own.
    class ModelStatus : public ModelStatusManager {
    public:
        ModelStatus() = default;
    };

    class SpeechEngine : public SpeechEngineControl {
    public:
        void setLanguage(const TranscriptionLanguage& language) override { calls << language.rawValue(); }
        void setMode(TranscriptionMode mode) override { calls << mode.rawValue(); }
        void prepareModel(WhisperModelVariant variant) override { calls << variant.rawValue(); }
        void retryModel() override { calls << "retry"; }
        QStringList calls;
    };

    HubTestEnvironment()
    {
        UserDefaults::setStandard(&defaults);
        scheduler.makeMain();
        PreferredLanguages::setOverride(QStringList{"en-US"});
        StoreSaveStatus::setShared(&saveStatus);
        HistoryManager::setShared(&history);
        SnippetManager::setShared(&snippets);
        PersonalDictionaryInjector::setShared(&dictionary);
        SpeechEngineControl::setShared(&speechEngine);
        AppBlacklistManager::setShared(&blocklist);
        GlobalHotKeyCenter::setShared(&hotKeys);
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    // A view that the test closed cancelled its tasks; each ends on the scheduler's next pass.
    void TearDown() override { scheduler.runUntilIdle(); }
    ~HubTestEnvironment() override
    {
        DefaultTriggerKey::setShared(nullptr);
        GlobalHotKeyCenter::setShared(nullptr);
        AppBlacklistManager::setShared(nullptr);
        SpeechEngineControl::setShared(nullptr);
        PersonalDictionaryInjector::setShared(nullptr);
        SnippetManager::setShared(nullptr);
        HistoryManager::setShared(nullptr);
        StoreSaveStatus::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
        UserDefaults::setStandard(nullptr);
    }

    InMemoryLogStore log;
    UserDefaults defaults;
    QTemporaryDir folder;
    StoreSaveStatus saveStatus;
    HistoryManager history{folder.filePath("history.json")};
    SnippetManager snippets{folder.filePath("snippets.json")};
    PersonalDictionaryInjector dictionary{defaults};
    SpeechEngine speechEngine;
    AppBlacklistManager blocklist{defaults};
    GlobalHotKeyCenter hotKeys{std::make_unique<FakeHotKeySystem>()};
    VirtualScheduler scheduler;
    FakeKeyboardAccess keyboardAccess;
    FakeDesktopAppearance desktop;
    FakeKeyboardLayout keyboardLayout;
    DefaultTriggerKey defaultTriggerKey{false, keyboardLayout};
    FakeActivationPolicy activationPolicy;
    FakeLoginItem loginItem;
    FakePasteboard pasteboard;
    FakeVirtualDesktops virtualDesktops;
    FakeWorkspace workspace;
    ModelStatus modelStatus;
};
