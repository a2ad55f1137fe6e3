#pragma once

#include "Base/Clock.h"

#include <functional>

// Work on the main thread after a delay, and the clock that measures it. The program
// runs on Qt timers; tests run the same code in virtual time.
class Scheduler : public Clock {
public:
    using TimerId = quint64;

    // Main thread only. The work runs on a later pass of the event loop, never inside the call.
    virtual TimerId schedule(double delaySeconds, std::function<void()> work) = 0;
    virtual void cancel(TimerId id) = 0;
    // Any thread: the work runs on the main thread on a later pass.
    virtual void post(std::function<void()> work) = 0;
    // Work on another thread that will post back: virtual time waits for it before it idles.
    virtual void beginBackgroundWork() {}
    virtual void endBackgroundWork() {}

    static Scheduler& main();
    static void setMain(Scheduler* scheduler);
};
