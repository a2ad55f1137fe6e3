#pragma once

#include "EllowmarchHub/Hub/EllowmarchHubTab.h"

#include <QWidget>
#include <memory>

class ModelStatusManager;
class ScratchpadController;

// The view of a tab, made each time the tab is selected and destroyed when another one is:
// a tab's view owns its view model, so every selection starts from a fresh one.
namespace HubTabViews {

// The shared objects the hub hands to its tabs' views.
struct Context {
    ModelStatusManager& modelStatus;
    ScratchpadController& scratchpad;
};

std::unique_ptr<QWidget> make(EllowmarchHubTab tab, const Context& context);

} // namespace HubTabViews
