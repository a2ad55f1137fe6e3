#pragma once

#include "EllowmarchHub/Hub/EllowmarchHubTab.h"

#include <QWidget>
#include <memory>

class ScratchpadController;

// The view of a tab, made each time the tab is selected and destroyed when another one is:
// a tab's view owns its view model, so every selection starts from a fresh one. The views
// work on the program's shared stores and services; the scratchpad's is the one passed.
namespace HubTabViews {

std::unique_ptr<QWidget> make(EllowmarchHubTab tab, ScratchpadController& scratchpad);

} // namespace HubTabViews
