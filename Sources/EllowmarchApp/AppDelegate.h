#pragma once

#include "Base/Logger.h"
#include "CoreAudioEngine/AudioCaptureService.h"
#include "EllowmarchApp/ProgramWindows.h"
#include "FloatingHUD/HUDController.h"
#include "LocalInference/LLMPostProcessor.h"
#include "Platform/KeyEventTap.h"

#include <QObject>
#include <memory>

class AudioInput;
class DictationController;
class PreferencesManager;
class ShortcutManager;
class StatusItem;
class WhisperEngine;

// The program's application delegate: owns the long-lived services for the life of the
// process, runs the start-up sequence once launching has finished, answers a reopen and
// takes the key watch and the running tasks down at termination. The dictation itself is
// its DictationController's. Main thread; one per process.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // What the delegate is made of that comes from the desktop or from later windows.
    struct Parts {
        std::shared_ptr<AudioInput> audioInput;
        std::unique_ptr<KeyEventTap> keyEventTap;
        HUDController::PanelMaker makeHUDPanel;
        std::unique_ptr<ProgramWindows> windows;
    };

    // Builds every service (the panel included) over the shared preferences and speech
    // engine; nothing runs before applicationDidFinishLaunching().
    explicit AppDelegate(Parts parts);
    ~AppDelegate() override;

    // The one delegate of the process, while it exists.
    static AppDelegate* instance();

    void applicationDidFinishLaunching();
    // A second launch without a URL: the hub on its History tab, whatever is visible.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    DictationController& dictation() { return *dictation_; }
    HUDController& hudController() { return hudController_; }
    ShortcutManager& shortcutManager() { return *shortcutManager_; }
    LLMPostProcessor& llmPostProcessor() { return llmPostProcessor_; }
    PreferencesManager& preferences() { return preferences_; }
    ProgramWindows& windows() { return *windows_; }

private:
    void setupStatusItem();

    Logger logger_{QStringLiteral("AppDelegate")};
    std::unique_ptr<StatusItem> statusItem_;
    PreferencesManager& preferences_;
    AudioCaptureService audioCapture_;
    std::unique_ptr<ShortcutManager> shortcutManager_;
    HUDController hudController_;
    WhisperEngine& whisperEngine_;
    LLMPostProcessor llmPostProcessor_;
    std::unique_ptr<ProgramWindows> windows_;
    std::shared_ptr<DictationController> dictation_;
};
