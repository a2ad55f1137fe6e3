#include "Platform/KeyboardAccess.h"

#include "Platform/Linux/X11KeyboardAccess.h"

#include <atomic>

namespace {
std::atomic<KeyboardAccess*> sharedAccess{nullptr};
}

KeyboardAccess& KeyboardAccess::shared()
{
    if (KeyboardAccess* current = sharedAccess.load())
        return *current;
    static X11KeyboardAccess system;
    return system;
}

void KeyboardAccess::setShared(KeyboardAccess* access)
{
    sharedAccess.store(access);
}
