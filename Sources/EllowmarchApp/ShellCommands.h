#pragma once

#include "Base/Async.h"

#include <QString>

// What the menus and the program's URLs ask of the application shell and of the windows it
// opens. Main thread.
class ShellCommands {
public:
    virtual ~ShellCommands() = default;

    // Brings the hub window to the front on the tab with this raw value.
    virtual void showHub(const QString& tab) = 0;
    virtual void showScratchpad() = 0;
    // Shows the scratchpad window, or hides it while it is visible.
    virtual void toggleScratchpad() = 0;
    // The onboarding window, also after the onboarding was completed.
    virtual void showOnboarding() = 0;
    virtual void checkForUpdates() = 0;

    // The speech model's line at the top of the status menu.
    virtual QString currentModelStatusText() const = 0;
    // Why the speech model could not be prepared; empty while it did not fail.
    virtual QString currentModelFailure() const = 0;
    virtual bool isRecording() const = 0;
    // A hands-free recording goes on when the trigger key is released.
    virtual void setHandsFreeMode(bool isHandsFree) = 0;
    // Refused while a dictation is processed, a password field has the focus or the target
    // application is blocked.
    virtual void startDictation(bool isHandsFree) = 0;
    // Ends the recording and runs it through to the insertion.
    virtual Async<> stopDictation() = 0;
};
