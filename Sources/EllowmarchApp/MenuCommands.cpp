/*
 * Carries out menu items and URL requests by changing preferences and calling services that are
 * held by reference and must outlive this object. Longer work is started as a task, and a task
 * that uses this object holds it through a QPointer, since the object may be gone when the task
 * continues. Toggles store the opposite of the current preference and then set the item's mark.
 * Choices among several items first check the item's data and change nothing when it does not fit.
 */
#include "EllowmarchApp/MenuCommands.h"

#include "Base/BuildInfo.h"
#include "Base/Scheduler.h"
#include "Base/Task.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/Routing/UrlRouter.h"
#include "EllowmarchApp/ShellCommands.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "FloatingHUD/HUDController.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/WhisperEngine.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/ShortcutManager.h"
#include "SystemIntegration/TextInjectionService.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace {

// The chosen item carries the check mark among the items of its menu.
void checkOnly(QAction* chosen)
{
    // QMenu::addAction makes the menu the item's parent, which is how the siblings are found. An
    // item with another parent is just checked itself.
    const auto* menu = qobject_cast<QMenu*>(chosen->parent());
    const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>{chosen};
    for (QAction* item : items)
        item->setChecked(item == chosen);
}

} // namespace

MenuCommands::MenuCommands(Services services, ModalAlert::Runner runAlert)
    : services_(services), runAlert_(std::move(runAlert))
{
}

void MenuCommands::openEllowmarchHubAction()
{
    services_.shell.showHub(UrlRouter::historyTab);
}

void MenuCommands::pasteLatestTranscriptAction()
{
    const std::optional<QString> text = HistoryManager::shared().latestTranscript();
    if (!text || text->isEmpty()) {
        logger_.info(QStringLiteral("Kein vorheriges Transkript vorhanden."));
        return;
    }
    // The text is captured by value, since a reference to the local would dangle once this
    // function returns.
    Task<>::run([text = *text]() -> Async<> { co_await TextInjectionService::inject(text); });
}

void MenuCommands::openScratchpadAction()
{
    services_.shell.showScratchpad();
}

void MenuCommands::toggleTranslateModeAction(QAction* sender)
{
    // Taken from the preference and not from the item: Qt flips a checkable item before it emits
    // triggered, so the mark no longer tells the old value.
    const bool enabled = !services_.preferences.isTranslateModeEnabled();
    services_.preferences.setTranslateModeEnabled(enabled);
    sender->setChecked(enabled);
    services_.whisperEngine.setMode(enabled ? TranscriptionMode::translate : TranscriptionMode::transcribe);
    logger_.info(QStringLiteral("Live-Übersetzungsmodus (.translate) gewechselt: %1"), {enabled});
}

void MenuCommands::toggleSmartRewriteAction(QAction* sender)
{
    // Turning the rewrite off changes the preference and the mark only; a model load started
    // earlier is not stopped here.
    if (services_.preferences.isSmartRewriteEnabled()) {
        services_.preferences.setSmartRewriteEnabled(false);
        sender->setChecked(false);
        return;
    }
    services_.preferences.setSmartRewriteEnabled(true);
    sender->setChecked(true);
    // Loaded now so that the next dictation does not wait for the download.
    Task<>::run([self = QPointer(this), &postProcessor = services_.llmPostProcessor]() -> Async<> {
        // A failed load is only logged: the preference and the check mark stay on.
        try {
            co_await postProcessor.loadLLM();
        } catch (...) {
            if (self)
                self->logger_.error(QStringLiteral("Vorladen des Sprachmodells (Qwen3) fehlgeschlagen: %1"),
                                    {ErrorText::describe(std::current_exception())});
        }
    });
}

void MenuCommands::showEditByVoiceHelpAction()
{
    const QString keyName = services_.preferences.triggerKey().displayName();
    runAlert_({Alert::Style::warning,
               EllowmarchL10n::Alerts::editByVoiceTitle(),
               EllowmarchL10n::Alerts::editByVoiceText(keyName),
               {EllowmarchL10n::Alerts::ok()}});
}

void MenuCommands::selectTriggerKeyAction(QAction* sender)
{
    const QVariant data = sender->data();
    // The exact type is required because value() answers a default-constructed key for data it
    // cannot convert, which would then be set as if chosen.
    if (data.metaType() != QMetaType::fromType<TriggerKey>())
        return;
    const auto key = data.value<TriggerKey>();
    // The manager gets the key before the preference announces it, so that whoever reacts to the
    // announcement finds the manager up to date.
    services_.shortcutManager.setTriggerKey(key);
    // Announces the key; the shell's observer restarts the key watch and rebuilds the menu.
    services_.preferences.setTriggerKey(key);
    checkOnly(sender);
    services_.shortcutManager.startMonitoring();
}

void MenuCommands::selectLanguageAction(QAction* sender)
{
    const QVariant data = sender->data();
    // toString() also converts numbers and other types, so the type is tested first. A string that
    // names no language is ignored as well.
    if (data.metaType() != QMetaType::fromType<QString>())
        return;
    const std::optional<TranscriptionLanguage> language = TranscriptionLanguage::fromRawValue(data.toString());
    if (!language)
        return;
    services_.preferences.setLanguage(*language);
    // A rebuild is requested instead of calling checkOnly because one language can have two items,
    // among the suggestions and under all languages. It comes after the preference is stored, and
    // sender is not used from here on, as a rebuild may delete it.
    emit statusMenuRebuildRequested();
    services_.whisperEngine.setLanguage(*language);
    logger_.info(QStringLiteral("Sprache gewechselt zu: %1"), {LogArgument::visible(language->rawValue())});
}

void MenuCommands::selectWhisperModelAction(QAction* sender)
{
    const std::optional<WhisperModelVariant> chosen = WhisperModelVariant::fromRawValue(sender->data().toString());
    // Both conditions must hold: data of another type is refused even if its text happens to name
    // a variant.
    if (sender->data().metaType() != QMetaType::fromType<QString>() || !chosen)
        return;
    const WhisperModelVariant variant = *chosen;
    // Stored before the preparation starts and kept if that fails, so retryModelAction tries the
    // same variant again.
    services_.preferences.setWhisperModel(variant);
    checkOnly(sender);
    prepareChosenModel(variant, QStringLiteral("Fehler beim Modellwechsel: %1"));
}

void MenuCommands::retryModelAction()
{
    prepareChosenModel(services_.preferences.whisperModel(),
                       QStringLiteral("Erneuter Versuch, das Modell zu laden, fehlgeschlagen: %1"));
}

// Progress and the outcome reach the status line and the panel through the engine.
void MenuCommands::prepareChosenModel(WhisperModelVariant variant, const QString& failureLog)
{
    // The engine is captured on its own so that the preparation does not depend on this object;
    // self is needed only to log a failure.
    Task<>::run([self = QPointer(this), &engine = services_.whisperEngine, variant, failureLog]() -> Async<> {
        try {
            co_await engine.prepareChosenModel(variant);
        } catch (...) {
            if (self)
                self->logger_.error(failureLog, {LogArgument::visible(ErrorText::describe(std::current_exception()))});
        }
    });
}

void MenuCommands::resetHUDPositionAction()
{
    HUDController& hud = services_.hudController;
    hud.resetPosition();
    const QString centred = EllowmarchL10n::Alerts::hudCentered();
    // The text is part of the state, which lets the timer below recognize this message later.
    hud.updateState(HUDState::processing(centred));
    // A dictation that started since shows its own state, and a later centring counts anew:
    // the panel then stays.
    Scheduler::main().schedule(hudCenteredSeconds, [self = QPointer(this), centred, centring = ++hudCenterings_] {
        // Each centring takes the next number. If a second one follows the first after 0.4 s, the
        // first timer finds 2 where it holds 1 and leaves the panel alone; the second hides it 1.4
        // s after the first centring.
        if (!self || self->hudCenterings_ != centring)
            return;
        HUDController& hud = self->services_.hudController;
        if (hud.viewModel().state() == HUDState::processing(centred))
            hud.hide();
    });
}

void MenuCommands::openOnboardingAction()
{
    services_.shell.showOnboarding();
}

void MenuCommands::toggleShowInDockAction(QAction* sender)
{
    services_.preferences.setDockIconVisible(!services_.preferences.isDockIconVisible());
    // Read back from the preference, so the mark shows the value in force after the call and not
    // the one asked for.
    sender->setChecked(services_.preferences.isDockIconVisible());
}

void MenuCommands::checkForUpdatesAction()
{
    services_.shell.checkForUpdates();
}

void MenuCommands::checkPermissionsAction()
{
    using namespace EllowmarchL10n::Alerts;
    if (ShortcutManager::checkAccessibilityPermissions(false)) {
        // Started before the alert, because ModalAlert::run returns only when the box is closed.
        services_.shortcutManager.startMonitoring();
        emit statusMenuRebuildRequested();
        runAlert_({Alert::Style::informational, accessibilityGrantedTitle(), accessibilityGrantedText(), {gotIt()}});
        return;
    }
    ShortcutManager::checkAccessibilityPermissions(true);
    const int chosen = runAlert_({Alert::Style::warning,
                                  accessibilityRequiredTitle(),
                                  accessibilityRequiredText(),
                                  {openSystemSettings(), cancel()}});
    // The answer is the position in the button list: 0 for opening the settings, 1 for cancel, -1
    // for a box closed without a button.
    if (chosen == 0)
        openSystemSettingsAction();
}

// The X server lets every program of the session watch the keyboard, so no desktop has a
// settings page that grants it.
void MenuCommands::openSystemSettingsAction()
{
    logger_.info(QStringLiteral("Keine Systemeinstellung für Bedienungshilfen unter X11 vorhanden."));
}

void MenuCommands::showAboutAction()
{
    const QString name = QString::fromUtf8(BuildInfo::displayName);
    // Above the window whose menu asked for it, even one that stays on top (the scratchpad).
    QMessageBox::about(QApplication::activeWindow(), EllowmarchL10n::Menu::about(),
                       QStringLiteral("<b>%1</b><br>%2").arg(name, QString::fromUtf8(BuildInfo::version)));
}

void MenuCommands::quitAction()
{
    QCoreApplication::quit();
}

void MenuCommands::toggleManualTestAction()
{
    // The recording state is read when the task runs, so the choice between stopping and starting
    // follows the state at that moment.
    Task<>::run([self = QPointer(this)]() -> Async<> {
        if (!self)
            co_return;
        ShellCommands& shell = self->services_.shell;
        if (shell.isRecording())
            co_await shell.stopDictation();
        else
            shell.startDictation(false);
    });
}

void MenuCommands::toggleSoundFeedbackAction(QAction* sender)
{
    const bool enabled = !services_.preferences.isSoundFeedbackEnabled();
    services_.preferences.setSoundFeedbackEnabled(enabled);
    sender->setChecked(enabled);
    // A sample of the sound, played only when the feedback has just been turned on.
    if (enabled)
        services_.preferences.playTranscriptionSuccess();
}

void MenuCommands::toggleQuickCopyAction(QAction* sender)
{
    const bool enabled = !services_.preferences.isQuickCopyEnabled();
    services_.preferences.setQuickCopyEnabled(enabled);
    sender->setChecked(enabled);
}

void MenuCommands::toggleAutostartAction(QAction* sender)
{
    services_.preferences.setLaunchAtLoginEnabled(!services_.preferences.isLaunchAtLoginEnabled());
    // Read back as in toggleShowInDockAction, so the mark follows the preference's own answer.
    sender->setChecked(services_.preferences.isLaunchAtLoginEnabled());
}

void MenuCommands::handleGetURLEvent(const QString& url)
{
    const std::optional<UrlCommand> command = UrlRouter::route(url);
    // A URL that the router does not recognize is dropped without a log entry.
    if (!command)
        return;
    logger_.info(QStringLiteral("URL-Event empfangen: %1"), {url});
    switch (command->action) {
    case UrlCommand::Action::toggleDictation: toggleDictationFromUrl(); break;
    case UrlCommand::Action::showHub: services_.shell.showHub(command->hubTab); break;
    case UrlCommand::Action::toggleScratchpad: services_.shell.toggleScratchpad(); break;
    case UrlCommand::Action::showOnboarding: services_.shell.showOnboarding(); break;
    }
}

// Not queued behind the key actions: each toggle decides by the recording it finds.
void MenuCommands::toggleDictationFromUrl()
{
    Task<>::run([self = QPointer(this)]() -> Async<> {
        if (!self)
            co_return;
        ShellCommands& shell = self->services_.shell;
        // Hands-free mode is set before the dictation is stopped or started, so either step runs
        // with the new mode in place. Nothing of this object is used after the await, when it may
        // already be gone.
        if (shell.isRecording()) {
            shell.setHandsFreeMode(false);
            co_await shell.stopDictation();
        } else {
            shell.setHandsFreeMode(true);
            shell.startDictation(true);
        }
    });
}
