#pragma once

#include "EllowmarchApp/AppDelegate.h"

#include <optional>

// The one place that builds the operating system's implementations and installs them as
// the process-wide instances (Workspace::shared(), Scheduler::main(), ...). Nothing else
// constructs them, so code that runs without them installed, as unit tests do, fails
// loudly instead of reaching the desktop.
namespace CompositionRoot {

// Main thread, once, first of all: this launch becomes the running program, whose URL events
// it installs, or hands its URL (arguments[1]) to the program that runs already. None to go
// on; otherwise the exit status this launch ends with.
std::optional<int> claimSingleInstance(const QStringList& arguments);

// Main thread, once, after the QApplication exists and before anything asks for an
// instance. The instances stay until the process ends: worker threads and Qt's own
// clean-up may still log or post while the program exits.
void installSystemInstances();

// Main thread, once, after installSystemInstances(): what every window, menu and dialog of the
// process takes from the application, Qt's own ones included: the program's icon, Qt's German
// texts in a German session, the palette of the program's appearance, and the mouse wheel's rule
// for combo boxes.
void installApplicationWide();

// The desktop's parts of the application delegate: the microphone, the key watch, the
// status panel's window and the program's windows, whose onboarding controller it installs
// as OnboardingController::shared(). After installSystemInstances().
AppDelegate::Parts appDelegateParts();

} // namespace CompositionRoot
