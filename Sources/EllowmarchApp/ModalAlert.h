#pragma once

#include "EllowmarchApp/Alert.h"

#include <functional>

// Runs an alert as a modal message box in front of the program's other windows.
namespace ModalAlert {

// Answers the index of the chosen button; -1 when the box was closed without one.
using Runner = std::function<int(const Alert& alert)>;

int run(const Alert& alert);

} // namespace ModalAlert
