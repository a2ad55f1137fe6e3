#include "EllowmarchApp/AppDelegate.h"

#include "EllowmarchApp/CrashReport.h"
#include "EllowmarchApp/DictationController.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchApp/ProgramWindows.h"
#include "EllowmarchApp/StatusItem.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/KeyEventTap.h"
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
                                                       llmPostProcessor_, preferences_, *windows_))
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
    setupStatusItem();
    dictation_->setupAudioLevelObserver();
    dictation_->setupCaptureEventObserver();
    dictation_->setupShortcutHandling();
    dictation_->setupPermissionAutoRecovery();
    dictation_->setupGlobalScratchpadHotkey();
    dictation_->setupModelLifecycle();
    dictation_->setupHUDCallbacks();
    if (windows_->isOnboardingCompleted())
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
    // Dictations of the last moments reach the history file before the process ends.
    HistoryManager::shared().waitForPendingWrites();
}

// Only where the desktop has a tray; without one the program stays reachable through its
// windows.
void AppDelegate::setupStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    statusItem_ = std::make_unique<StatusItem>();
    connect(statusItem_.get(), &StatusItem::quitRequested, qApp, &QCoreApplication::quit);
    statusItem_->show();
}
