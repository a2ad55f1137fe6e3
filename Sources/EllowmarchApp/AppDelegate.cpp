#include "EllowmarchApp/AppDelegate.h"

#include "Base/UserDefaults.h"
#include "EllowmarchApp/CrashReport.h"
#include "EllowmarchApp/DictationController.h"
#include "EllowmarchApp/MenuCommands.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/ProgramWindows.h"
#include "EllowmarchApp/QuitShortcutFilter.h"
#include "EllowmarchApp/Routing/UrlRouter.h"
#include "EllowmarchApp/StatusItem.h"
#include "EllowmarchApp/StatusMenu.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Services/UpdateManager.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/KeyEventTap.h"
#include "Platform/UrlEvents.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

namespace {
AppDelegate* theDelegate = nullptr;
} // namespace

AppDelegate::AppDelegate(Parts parts)
    : preferences_(PreferencesManager::shared()),
      audioCapture_(std::move(parts.audioInput)),
      shortcutManager_(std::make_unique<ShortcutManager>(preferences_.triggerKey(), std::move(parts.keyEventTap))),
      hudController_(parts.makeHUDPanel),
      whisperEngine_(WhisperEngine::shared()),
      llmPostProcessor_(PersonalDictionaryInjector::shared()),
      windows_(std::move(parts.windows)),
      dictation_(std::make_shared<DictationController>(*shortcutManager_, audioCapture_, hudController_, whisperEngine_,
                                                       llmPostProcessor_, preferences_, *windows_)),
      menuCommands_(std::make_unique<MenuCommands>(MenuCommands::Services{
          preferences_, *shortcutManager_, hudController_, whisperEngine_, llmPostProcessor_, *this}))
{
    theDelegate = this;
}

AppDelegate::~AppDelegate()
{
    if (theDelegate == this)
        theDelegate = nullptr;
}

AppDelegate* AppDelegate::instance()
{
    return theDelegate;
}

void AppDelegate::applicationDidFinishLaunching()
{
    preferences_.applyDockIconVisibility();
    CrashReport::installHandler();
    setupLocalShortcutMonitor();
    setupUrlHandling();
    setupStatusItem();
    dictation_->setupAudioLevelObserver();
    dictation_->setupCaptureEventObserver();
    dictation_->setupShortcutHandling();
    dictation_->setupPermissionAutoRecovery();
    dictation_->setupGlobalScratchpadHotkey();
    dictation_->setupModelLifecycle();
    dictation_->setupHUDCallbacks();
    if (launchedToDictate())
        logger_.info(QStringLiteral("Start für ein Diktat per URL: kein Fenster wird geöffnet."));
    else if (windows_->isOnboardingCompleted())
        windows_->showHistory();
    else
        windows_->showOnboardingIfNeeded(true);
    logger_.info(QStringLiteral("Ellowmarch erfolgreich initialisiert."));
}

bool AppDelegate::applicationShouldHandleReopen()
{
    windows_->showHistory();
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    dictation_->shutDown();
    // The event loop ends with this call; a download still running would hold up the exit.
    whisperEngine_.cancelDownloads();
    // Dictations and settings of the last moments reach their files before the process ends.
    HistoryManager::shared().waitForPendingWrites();
    UserDefaults::standard().waitForPendingWrites();
}

void AppDelegate::handleGetURLEvent(const QString& url)
{
    menuCommands_->handleGetURLEvent(url);
}

// A launch for a URL that dictates raises no window: the dictation's target stays the
// application the user was in, instead of the program's own window that would take the text.
bool AppDelegate::launchedToDictate()
{
    const std::optional<UrlCommand> command = UrlRouter::route(UrlEvents::shared().launchUrl());
    return command && command->action == UrlCommand::Action::toggleDictation;
}

// Ctrl+Q in the windows that have no menu bar with a Quit item.
void AppDelegate::setupLocalShortcutMonitor()
{
    quitShortcutFilter_ = std::make_unique<QuitShortcutFilter>([this] { menuCommands_->quitAction(); });
    qApp->installEventFilter(quitShortcutFilter_.get());
}

// A URL that started the program arrives once start-up has run.
void AppDelegate::setupUrlHandling()
{
    UrlEvents::shared().setUrlHandler([this](const QString& url) { handleGetURLEvent(url); });
    UrlEvents::shared().setReopenHandler([this] { applicationShouldHandleReopen(); });
}

// Only where the desktop has a tray; without one the program stays reachable through its
// windows.
void AppDelegate::setupStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    statusMenu_ = std::make_unique<StatusMenu>(*menuCommands_, preferences_, *this);
    connect(menuCommands_.get(), &MenuCommands::statusMenuRebuildRequested, statusMenu_.get(),
            &StatusMenu::buildStatusMenu);
    connect(dictation_.get(), &DictationController::statusMenuRebuildRequested, statusMenu_.get(),
            &StatusMenu::buildStatusMenu);
    connect(dictation_.get(), &DictationController::currentModelStatusTextChanged, statusMenu_.get(),
            &StatusMenu::setModelStatusText);
    connect(dictation_.get(), &DictationController::currentModelFailureChanged, statusMenu_.get(),
            &StatusMenu::setModelFailure);
    statusItem_ = std::make_unique<StatusItem>(statusMenu_->menu());
    statusItem_->show();
}

void AppDelegate::showHub(const QString& tab)
{
    windows_->showHub(tab);
}

void AppDelegate::showScratchpad()
{
    windows_->showScratchpad();
}

void AppDelegate::toggleScratchpad()
{
    windows_->toggleScratchpad();
}

void AppDelegate::showOnboarding()
{
    windows_->showOnboardingIfNeeded(true);
}

void AppDelegate::checkForUpdates()
{
    UpdateManager::shared().checkForUpdates();
}

QString AppDelegate::currentModelStatusText() const
{
    return dictation_->currentModelStatusText();
}

QString AppDelegate::currentModelFailure() const
{
    return dictation_->currentModelFailure();
}

bool AppDelegate::isRecording() const
{
    return audioCapture_.isRecording();
}

void AppDelegate::setHandsFreeMode(bool isHandsFree)
{
    dictation_->setHandsFreeMode(isHandsFree);
}

void AppDelegate::startDictation(bool isHandsFree)
{
    dictation_->handlePushToTalkStart(isHandsFree);
}

Async<> AppDelegate::stopDictation()
{
    return dictation_->handlePushToTalkStop();
}
