#pragma once

#include "Base/Locked.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

// The key events this process posts through XTEST. The server reports the XTEST keys of
// every client alike, from one device and with the same time stamps, so a key watcher could
// not tell our paste keystroke (and the modifier keys it lifts around it) from keys the user
// or another program pressed. The poster lists what it is about to post; each watcher
// crosses the keys off its own copy as they arrive. After the keystroke the poster sends
// every watcher a marker on the poster's own connection, which the server delivers after
// those keys: what is still listed then never arrived (the server drops the press of a key
// that is already down) and must not swallow a later key of someone else.
// Watchers and the poster run on the main thread.
class X11OwnKeyEvents {
public:
    struct Key {
        unsigned keycode = 0;
        bool isDown = false;
    };

    static X11OwnKeyEvents& shared();

    // The poster's side: before the first key is posted, and after the last.
    std::uint32_t willPost(const std::vector<Key>& keys);
    void didPost(Display* display, std::uint32_t batch);

    // A watcher's side: an own window on the watcher's connection receives the markers.
    void addWatcher(Display* display, unsigned long window);
    void removeWatcher(unsigned long window);
    // True when the key is one of ours, now crossed off. Only keys from an XTEST device may
    // be asked about: a real keyboard's key of the same code is the user's.
    bool takeKey(unsigned long window, unsigned keycode, bool isDown);
    // True when the event is a marker for this watcher; the keys it closes are forgotten.
    bool takeMarker(unsigned long window, const XEvent& event);

private:
    struct Batch {
        std::uint32_t id = 0;
        std::vector<Key> keys;
    };
    struct Watcher {
        unsigned long markerAtom = 0;
        std::deque<Batch> batches;
    };
    struct State {
        std::uint32_t nextBatch = 1;
        std::map<unsigned long, Watcher> watchers;
    };

    Locked<State> state_;
};
