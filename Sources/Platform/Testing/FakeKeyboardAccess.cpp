/*
 * Counts a prompt only when one is requested while trust is missing; prompting does not change the
 * answer.
 */
#include "Platform/Testing/FakeKeyboardAccess.h"

FakeKeyboardAccess::FakeKeyboardAccess()
{
    KeyboardAccess::setShared(this);
}

FakeKeyboardAccess::~FakeKeyboardAccess()
{
    KeyboardAccess::setShared(nullptr);
}

bool FakeKeyboardAccess::isTrusted(bool prompt)
{
    if (prompt && !trusted)
        ++prompts;
    return trusted;
}
