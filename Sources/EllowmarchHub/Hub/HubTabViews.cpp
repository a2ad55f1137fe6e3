/*
 * Makes the view for a tab on request and keeps no reference to it. The widget has no parent yet:
 * the caller owns it and has to place it in a layout. The scratchpad's controller is handed on to
 * its view by reference and must outlive it.
 */
#include "EllowmarchHub/Hub/HubTabViews.h"

#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsView.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberDropView.h"
#include "EllowmarchHub/History/HistoryListView.h"
#include "EllowmarchHub/Onboarding/OnboardingController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"
#include "EllowmarchHub/Settings/SettingsHubView.h"
#include "EllowmarchHub/StyleStudio/CustomModesStudioView.h"

namespace HubTabViews {
namespace {

// The setup assistant opens over the hub, also after it was finished.
std::unique_ptr<QWidget> settingsView()
{
    auto view = std::make_unique<SettingsHubView>();
    // The view is also the connection's context, so the connection ends with it.
    QObject::connect(view.get(), &SettingsHubView::setupAssistantRequested, view.get(),
                     [] { OnboardingController::shared().showOnboardingIfNeeded(true); });
    return view;
}

} // namespace

std::unique_ptr<QWidget> make(EllowmarchHubTab tab, ScratchpadController& scratchpad)
{
    switch (tab.value()) {
    // History leaves the switch to share the last return, which also gives a value outside the
    // listed cases a usable view instead of null.
    case EllowmarchHubTab::history: break;
    case EllowmarchHubTab::dictionary: return std::make_unique<DictionaryAndSnippetsView>();
    case EllowmarchHubTab::customModes: return std::make_unique<CustomModesStudioView>();
    case EllowmarchHubTab::scratchpad: return std::make_unique<ScratchpadView>(scratchpad);
    case EllowmarchHubTab::fileTranscriber: return std::make_unique<FileTranscriberDropView>();
    case EllowmarchHubTab::settings: return settingsView();
    }
    return std::make_unique<HistoryListView>();
}

} // namespace HubTabViews
