#include "Platform/KeyboardLayout.h"

#include "Platform/Linux/X11KeyboardLayout.h"

#include <atomic>

namespace {
std::atomic<KeyboardLayout*> sharedLayout{nullptr};
}

KeyboardLayout& KeyboardLayout::shared()
{
    if (KeyboardLayout* current = sharedLayout.load())
        return *current;
    static X11KeyboardLayout system;
    return system;
}

void KeyboardLayout::setShared(KeyboardLayout* layout)
{
    sharedLayout.store(layout);
}
