#pragma once

#include "Platform/MacKeyCode.h"

#include <functional>

// Listen-only watching of the modifier keys in every application. Each change of a
// modifier key arrives as a flags-changed event: the key's code and the EventFlags of all
// modifier keys down after the change. Of the other keys only the moment one goes down is
// told, never which key it was: what the user types is not the watcher's to see.
class KeyEventTap {
public:
    struct FlagsChanged {
        MacKeyCode keyCode;
        quint64 flags = 0;
    };
    using Handler = std::function<void(const FlagsChanged&)>;
    using OtherKeyHandler = std::function<void()>;

    virtual ~KeyEventTap() = default;

    // Starts watching; events then reach the handlers on the main thread until stop(), in
    // the order the keys went down and up. A key held down and repeating counts once.
    // False when this session does not let the program watch keys.
    virtual bool start(Handler handler, OtherKeyHandler otherKeyDown) = 0;
    virtual void stop() = 0;
    // Whether the Fn (Globe) key can ever show in the flags.
    virtual bool reportsFunctionKey() const = 0;
};
