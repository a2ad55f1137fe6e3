#include "EllowmarchApp/CompositionRoot.h"

#include "Base/QtScheduler.h"
#include "Base/UserDefaults.h"
#include "CoreAudioEngine/MediaControlService.h"
#include "EllowmarchApp/HubProgramWindows.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Kit/WheelGuard.h"
#include "EllowmarchHub/Onboarding/OnboardingController.h"
#include "EllowmarchHub/Theme/ThemedApplication.h"
#include "FloatingHUD/HUDWindow.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/CpuComputeRuntime.h"
#include "Platform/Linux/DesktopSystemSettings.h"
#include "Platform/Linux/FFmpegMediaDecoder.h"
#include "Platform/Linux/FreedesktopFileViewer.h"
#include "Platform/Linux/LinuxSystemInfo.h"
#include "Platform/Linux/LogFileStore.h"
#include "Platform/Linux/MprisMediaPlayers.h"
#include "Platform/Linux/PortalDesktopAppearance.h"
#include "Platform/Linux/PulseAudioInput.h"
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/QtAlerts.h"
#include "Platform/Linux/QtOpenPanel.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/QtSavePanel.h"
#include "Platform/Linux/QtSystemSounds.h"
#include "Platform/Linux/SingleInstanceUrlEvents.h"
#include "Platform/Linux/X11ActivationPolicy.h"
#include "Platform/Linux/X11HotKeySystem.h"
#include "Platform/Linux/X11KeyEventTap.h"
#include "Platform/Linux/X11KeyboardAccess.h"
#include "Platform/Linux/X11KeyboardLayout.h"
#include "Platform/Linux/X11VirtualDesktops.h"
#include "Platform/Linux/X11WindowCompositing.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestKeyboard.h"
#include "Platform/Linux/XdgAutostartLoginItem.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/QtTranslations.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

namespace CompositionRoot {

std::optional<int> claimSingleInstance(const QStringList& arguments)
{
    auto events = std::make_unique<SingleInstanceUrlEvents>(SingleInstanceUrlEvents::defaultSocketPath(),
                                                            SingleInstanceUrlEvents::launchUrl(arguments));
    switch (events->claim()) {
    case SingleInstanceUrlEvents::Claim::primary: UrlEvents::setShared(events.release()); return std::nullopt;
    case SingleInstanceUrlEvents::Claim::forwarded: return 0;
    case SingleInstanceUrlEvents::Claim::failed: break;
    }
    std::fputs("Ellowmarch is running but did not take the request.\n", stderr);
    return 1;
}

void installSystemInstances()
{
    Scheduler::setMain(new QtScheduler);
    UnifiedLog::setShared(new LogFileStore(LogFileStore::defaultPath()));
    Workspace::setShared(new X11Workspace);
    // Made at launch so that the desktop's accessibility support is switched on before the
    // user works in other programs: several toolkits only notice it when they start.
    Accessibility::setShared(new AtspiAccessibility(Workspace::shared()));
    KeyboardAccess::setShared(new X11KeyboardAccess);
    KeyboardLayout::setShared(new X11KeyboardLayout);
    SyntheticKeyboard::setShared(new XTestKeyboard);
    Pasteboard::setGeneral(new QtPasteboard);
    MicrophoneAccess::setShared(new PulseAudioMicrophoneAccess);
    SystemSettings::setShared(new DesktopSystemSettings);
    ComputeRuntime::setShared(new CpuComputeRuntime);
    MediaDecoder::setShared(new FFmpegMediaDecoder);
    GlobalHotKeyCenter::setShared(new GlobalHotKeyCenter(std::make_unique<X11HotKeySystem>()));
    MediaControlService::setShared(new MediaControlService(std::make_shared<MprisMediaPlayers>()));
    LoginItem::setShared(new XdgAutostartLoginItem(XdgAutostartLoginItem::forRunningProgram()));
    ActivationPolicy::setShared(new X11ActivationPolicy);
    VirtualDesktops::setShared(new X11VirtualDesktops);
    SystemSounds::setShared(new QtSystemSounds);
    Alerts::setShared(new QtAlerts);
    DesktopAppearance::setShared(new PortalDesktopAppearance);
    SavePanel::setShared(new QtSavePanel);
    OpenPanel::setShared(new QtOpenPanel);
    FileViewer::setShared(new FreedesktopFileViewer);
    SystemInfo::setShared(new LinuxSystemInfo);
}

void installApplicationWide()
{
    // The window manager's title bars and switchers, and the about box, show it.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Icons/ellowmarch.svg")));
    QtTranslations::install();
    ThemedApplication::follow();
    WheelGuard::install();
}

AppDelegate::Parts appDelegateParts()
{
    AppDelegate::Parts parts;
    parts.audioInput = std::make_shared<PulseAudioInput>();
    parts.keyEventTap = std::make_unique<X11KeyEventTap>();
    DefaultTriggerKey::setShared(
        new DefaultTriggerKey(parts.keyEventTap->reportsFunctionKey(), KeyboardLayout::shared()));
    parts.makeHUDPanel = [](HUDViewModel& viewModel) {
        static const X11WindowCompositing compositing;
        return std::make_unique<HUDWindow>(viewModel, compositing);
    };
    OnboardingController::setShared(new OnboardingController(
        UserDefaults::standard(), [] { EllowmarchHubController::shared().showHub(EllowmarchHubTab::history); }));
    parts.windows = std::make_unique<HubProgramWindows>();
    return parts;
}

} // namespace CompositionRoot
