#pragma once

#include "Base/Logger.h"
#include "CoreAudioEngine/AudioCaptureService.h"
#include "EllowmarchApp/ProgramWindows.h"
#include "EllowmarchApp/ShellCommands.h"
#include "FloatingHUD/HUDController.h"
#include "LocalInference/LLMPostProcessor.h"
#include "Platform/KeyEventTap.h"

#include <QObject>
#include <memory>

class AudioInput;
class DictationController;
class MenuCommands;
class PreferencesManager;
class QuitShortcutFilter;
class ShortcutManager;
class StatusItem;
class StatusMenu;
class WhisperEngine;

// The program's application delegate: owns the long-lived services for the life of the
// process, runs the start-up sequence once launching has finished, answers a reopen and
// takes the key watch and the running tasks down at termination. The dictation itself is
// its DictationController's; the menus' commands are its MenuCommands', which reach the
// dictation and the windows through the delegate. Main thread; one per process.
class AppDelegate : public QObject, public ShellCommands {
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
    // A URL of the program's own scheme that the desktop opened with it.
    void handleGetURLEvent(const QString& url);

    DictationController& dictation() { return *dictation_; }
    HUDController& hudController() { return hudController_; }
    ShortcutManager& shortcutManager() { return *shortcutManager_; }
    LLMPostProcessor& llmPostProcessor() { return llmPostProcessor_; }
    PreferencesManager& preferences() { return preferences_; }
    ProgramWindows& windows() { return *windows_; }
    // For the menu bar of the program's windows: MainMenu::build(menuCommands(), window).
    MenuCommands& menuCommands() { return *menuCommands_; }
    // The tray's menu; none without a tray.
    StatusMenu* statusMenu() { return statusMenu_.get(); }

    void showHub(const QString& tab) override;
    void showScratchpad() override;
    void toggleScratchpad() override;
    void showOnboarding() override;
    void checkForUpdates() override;
    QString currentModelStatusText() const override;
    QString currentModelFailure() const override;
    bool isRecording() const override;
    void setHandsFreeMode(bool isHandsFree) override;
    void startDictation(bool isHandsFree) override;
    Async<> stopDictation() override;

private:
    void setupLocalShortcutMonitor();
    void setupUrlHandling();
    void setupStatusItem();
    static bool launchedToDictate();

    Logger logger_{QStringLiteral("AppDelegate")};
    PreferencesManager& preferences_;
    AudioCaptureService audioCapture_;
    std::unique_ptr<ShortcutManager> shortcutManager_;
    HUDController hudController_;
    WhisperEngine& whisperEngine_;
    LLMPostProcessor llmPostProcessor_;
    std::unique_ptr<ProgramWindows> windows_;
    std::shared_ptr<DictationController> dictation_;
    std::unique_ptr<MenuCommands> menuCommands_;
    std::unique_ptr<QuitShortcutFilter> quitShortcutFilter_;
    std::unique_ptr<StatusMenu> statusMenu_;
    std::unique_ptr<StatusItem> statusItem_;
};
