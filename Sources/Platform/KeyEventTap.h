#pragma once

#include "Platform/MacKeyCode.h"

#include <functional>

// Listen-only watching of the modifier keys in every application. Each change of a
// modifier key arrives as a flags-changed event: the key's code and the EventFlags of all
// modifier keys down after the change. Other keys are never reported.
class KeyEventTap {
public:
    struct FlagsChanged {
        MacKeyCode keyCode;
        quint64 flags = 0;
    };
    using Handler = std::function<void(const FlagsChanged&)>;

    virtual ~KeyEventTap() = default;

    // Starts watching; events then reach the handler on the main thread until stop().
    // False when this session does not let the program watch keys.
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
    // Whether the Fn (Globe) key can ever show in the flags.
    virtual bool reportsFunctionKey() const = 0;
};
