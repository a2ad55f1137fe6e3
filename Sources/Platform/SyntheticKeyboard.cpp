#include "Platform/SyntheticKeyboard.h"

#include "Platform/Linux/XTestKeyboard.h"

#include <atomic>

namespace {
std::atomic<SyntheticKeyboard*> sharedOverride{nullptr};
}

SyntheticKeyboard& SyntheticKeyboard::shared()
{
    if (SyntheticKeyboard* keyboard = sharedOverride.load())
        return *keyboard;
    static XTestKeyboard xtest;
    return xtest;
}

void SyntheticKeyboard::setShared(SyntheticKeyboard* keyboard)
{
    sharedOverride.store(keyboard);
}
