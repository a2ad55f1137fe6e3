/*
 * Looks characters up in a map the test fills and counts the lookups, hits and misses alike.
 */
#include "Platform/Testing/FakeKeyboardLayout.h"

FakeKeyboardLayout::FakeKeyboardLayout()
{
    KeyboardLayout::setShared(this);
}

FakeKeyboardLayout::~FakeKeyboardLayout()
{
    KeyboardLayout::setShared(nullptr);
}

std::optional<QString> FakeKeyboardLayout::character(MacKeyCode key)
{
    ++calls;
    const auto found = characters.find(key);
    if (found == characters.end())
        return std::nullopt;
    return found->second;
}

void FakeKeyboardLayout::switchLayout(bool rightOptionAltGr)
{
    // Set before the handler runs, so a handler that asks isRightOptionAltGr() gets the new
    // answer.
    rightOptionIsAltGr = rightOptionAltGr;
    if (handler_)
        handler_();
}
