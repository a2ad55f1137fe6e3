// Loaded into the program with LD_PRELOAD: stands between it (and the libraries it uses) and
// the PulseAudio client library and notes every connection torn down from a thread that
// does not hold the lock of its threaded main loop while that loop's thread runs. The client
// library is not thread-safe there: its main loop's bookkeeping of timers goes wrong, and
// the process aborts on one of the library's assertions. Each finding is one line in the
// file named by PULSE_LOCK_CHECK_REPORT.

#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {

struct Mainloop {
    pa_mainloop_api* api = nullptr;
    bool running = false;
};

std::mutex registryMutex;
std::map<pa_threaded_mainloop*, Mainloop> mainloops;
std::map<pa_context*, pa_threaded_mainloop*> contextLoops;
thread_local std::map<pa_threaded_mainloop*, int> heldLocks;

template <typename Function> Function* next(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

void setRunning(pa_threaded_mainloop* mainloop, bool running)
{
    std::lock_guard lock(registryMutex);
    mainloops[mainloop].running = running;
}

void report(const char* finding)
{
    const char* path = std::getenv("PULSE_LOCK_CHECK_REPORT");
    if (std::FILE* file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, "%s\n", finding);
        std::fclose(file);
    }
}

} // namespace

extern "C" {

pa_threaded_mainloop* pa_threaded_mainloop_new()
{
    static auto* const real = next<pa_threaded_mainloop*()>("pa_threaded_mainloop_new");
    pa_threaded_mainloop* mainloop = real();
    std::lock_guard lock(registryMutex);
    mainloops[mainloop] = {pa_threaded_mainloop_get_api(mainloop), false};
    return mainloop;
}

int pa_threaded_mainloop_start(pa_threaded_mainloop* mainloop)
{
    static auto* const real = next<int(pa_threaded_mainloop*)>("pa_threaded_mainloop_start");
    setRunning(mainloop, true);
    return real(mainloop);
}

void pa_threaded_mainloop_stop(pa_threaded_mainloop* mainloop)
{
    static auto* const real = next<void(pa_threaded_mainloop*)>("pa_threaded_mainloop_stop");
    real(mainloop);
    setRunning(mainloop, false);
}

void pa_threaded_mainloop_free(pa_threaded_mainloop* mainloop)
{
    static auto* const real = next<void(pa_threaded_mainloop*)>("pa_threaded_mainloop_free");
    {
        std::lock_guard lock(registryMutex);
        mainloops.erase(mainloop);
    }
    real(mainloop);
}

void pa_threaded_mainloop_lock(pa_threaded_mainloop* mainloop)
{
    static auto* const real = next<void(pa_threaded_mainloop*)>("pa_threaded_mainloop_lock");
    real(mainloop);
    ++heldLocks[mainloop];
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop* mainloop)
{
    static auto* const real = next<void(pa_threaded_mainloop*)>("pa_threaded_mainloop_unlock");
    --heldLocks[mainloop];
    real(mainloop);
}

pa_context* pa_context_new(pa_mainloop_api* api, const char* name)
{
    static auto* const real = next<pa_context*(pa_mainloop_api*, const char*)>("pa_context_new");
    pa_context* context = real(api, name);
    std::lock_guard lock(registryMutex);
    for (const auto& [mainloop, state] : mainloops)
        if (state.api == api)
            contextLoops[context] = mainloop;
    return context;
}

void pa_context_disconnect(pa_context* context)
{
    static auto* const real = next<void(pa_context*)>("pa_context_disconnect");
    bool unlocked = false;
    {
        std::lock_guard lock(registryMutex);
        const auto loop = contextLoops.find(context);
        if (loop != contextLoops.end()) {
            const auto state = mainloops.find(loop->second);
            unlocked = state != mainloops.end() && state->second.running
                       && !pa_threaded_mainloop_in_thread(loop->second) && heldLocks[loop->second] <= 0;
        }
    }
    if (unlocked)
        report("pa_context_disconnect without the lock of its running main loop");
    real(context);
}
}
