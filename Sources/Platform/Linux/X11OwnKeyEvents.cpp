/*
 * Lets each watcher tell the program's own posted keys from others. A poster calls willPost()
 * before sending its keys and didPost() after them; the watcher passes what it reads to takeKey()
 * and takeMarker(). Every watcher has its own queue of batches, keyed by its window, and all
 * access goes through the lock around the shared state.
 */
#include "Platform/Linux/X11OwnKeyEvents.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace {

constexpr const char* markerAtomName = "_ELLOWMARCH_OWN_KEYS_POSTED";

// Batch numbers wrap around; a marker closes its own batch and every earlier one.
bool isClosedBy(std::uint32_t batch, std::uint32_t marker)
{
    // The signed difference survives the wrap: batch 0xFFFFFFFF against marker 1 gives -2, closed;
    // batch 2 against marker 1 gives 1, still open.
    return static_cast<std::int32_t>(batch - marker) <= 0;
}

} // namespace

X11OwnKeyEvents& X11OwnKeyEvents::shared()
{
    static X11OwnKeyEvents instance;
    return instance;
}

std::uint32_t X11OwnKeyEvents::willPost(const std::vector<Key>& keys)
{
    return state_.withLock([&](State& state) {
        // Numbering and queuing share one lock, so each queue stays in posting order.
        const std::uint32_t batch = state.nextBatch++;
        for (auto& [window, watcher] : state.watchers)
            watcher.batches.push_back({batch, keys});
        return batch;
    });
}

void X11OwnKeyEvents::didPost(Display* display, std::uint32_t batch)
{
    state_.withLock([&](State& state) {
        for (const auto& [window, watcher] : state.watchers) {
            XEvent marker{};
            marker.xclient.type = ClientMessage;
            marker.xclient.window = window;
            marker.xclient.message_type = watcher.markerAtom;
            marker.xclient.format = 32;
            marker.xclient.data.l[0] = static_cast<long>(batch);
            // With an empty event mask the server sends the marker to the client that created the
            // window.
            XSendEvent(display, window, False, NoEventMask, &marker);
        }
    });
}

void X11OwnKeyEvents::addWatcher(Display* display, unsigned long window)
{
    const Atom atom = XInternAtom(display, markerAtomName, False);
    state_.withLock([&](State& state) { state.watchers[window] = Watcher{atom, {}}; });
}

void X11OwnKeyEvents::removeWatcher(unsigned long window)
{
    state_.withLock([&](State& state) { state.watchers.erase(window); });
}

// Our keys arrive before their batch's marker and after the one before, so only the oldest
// open batch can hold the key.
bool X11OwnKeyEvents::takeKey(unsigned long window, unsigned keycode, bool isDown)
{
    return state_.withLock([&](State& state) {
        const auto watcher = state.watchers.find(window);
        if (watcher == state.watchers.end() || watcher->second.batches.empty())
            return false;
        std::vector<Key>& keys = watcher->second.batches.front().keys;
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const Key& posted) {
            return posted.keycode == keycode && posted.isDown == isDown;
        });
        if (key == keys.end())
            return false;
        // Each posted key matches one event; a second identical event needs its own entry.
        keys.erase(key);
        return true;
    });
}

bool X11OwnKeyEvents::takeMarker(unsigned long window, const XEvent& event)
{
    if (event.type != ClientMessage || event.xclient.window != window || event.xclient.format != 32)
        return false;
    return state_.withLock([&](State& state) {
        const auto watcher = state.watchers.find(window);
        if (watcher == state.watchers.end() || event.xclient.message_type != watcher->second.markerAtom)
            return false;
        const auto marker = static_cast<std::uint32_t>(event.xclient.data.l[0]);
        std::deque<Batch>& batches = watcher->second.batches;
        // A batch goes even with keys left in it, so they cannot swallow later typed ones. Marker
        // 5 drops batches 4 and 5 but keeps 6.
        while (!batches.empty() && isClosedBy(batches.front().id, marker))
            batches.pop_front();
        return true;
    });
}
