#pragma once

#include "Base/Logger.h"
#include "EllowmarchApp/ModalAlert.h"
#include "LocalInference/WhisperModelVariant.h"

#include <QObject>

class HUDController;
class LLMPostProcessor;
class PreferencesManager;
class QAction;
class ShellCommands;
class ShortcutManager;
class WhisperEngine;

// The commands behind the items of the status menu and the main menu, and the handler of
// the program's own URLs. Each returns at once; longer work (the speech model, the language
// model, an insertion, a dictation) runs in main-thread tasks that it starts and does not
// keep. The commands that take the chosen item read its data and set its check mark. Main
// thread.
class MenuCommands : public QObject {
    Q_OBJECT

public:
    struct Services {
        PreferencesManager& preferences;
        ShortcutManager& shortcutManager;
        HUDController& hudController;
        WhisperEngine& whisperEngine;
        LLMPostProcessor& llmPostProcessor;
        ShellCommands& shell;
    };

    explicit MenuCommands(Services services, ModalAlert::Runner runAlert = ModalAlert::run);

    void openEllowmarchHubAction();
    void pasteLatestTranscriptAction();
    void openScratchpadAction();
    void toggleTranslateModeAction(QAction* sender);
    void toggleSmartRewriteAction(QAction* sender);
    void showEditByVoiceHelpAction();
    // The item's data is a TriggerKey.
    void selectTriggerKeyAction(QAction* sender);
    // The item's data is a language's raw value.
    void selectLanguageAction(QAction* sender);
    // The item's data is a WhisperModelVariant's raw value.
    void selectWhisperModelAction(QAction* sender);
    // Prepares the chosen speech model again after its download or load failed.
    void retryModelAction();
    void resetHUDPositionAction();
    void openOnboardingAction();
    void toggleShowInDockAction(QAction* sender);
    void checkForUpdatesAction();
    void checkPermissionsAction();
    void openSystemSettingsAction();
    void showAboutAction();
    void quitAction();

    // Commands that no menu shows.
    void toggleManualTestAction();
    void toggleSoundFeedbackAction(QAction* sender);
    void toggleQuickCopyAction(QAction* sender);
    void toggleAutostartAction(QAction* sender);

    // A URL the desktop opened with the program; see UrlRouter for what it may ask.
    void handleGetURLEvent(const QString& url);

    // How long "Center HUD Position" shows the panel at its new place, unless a dictation or
    // another centring takes the panel in the meantime.
    static constexpr double hudCenteredSeconds = 1.0;

signals:
    // Something the status menu shows changed.
    void statusMenuRebuildRequested();

private:
    void toggleDictationFromUrl();
    void prepareChosenModel(WhisperModelVariant variant, const QString& failureLog);

    Logger logger_{QStringLiteral("AppDelegate")};
    Services services_;
    ModalAlert::Runner runAlert_;
    quint64 hudCenterings_ = 0;
};
