/*
 * Replaces the real paste keystroke with a recorded time; when failing, it returns before
 * recording or running the hook.
 */
#include "Platform/Testing/FakeSyntheticKeyboard.h"

#include "Base/Scheduler.h"

FakeSyntheticKeyboard::FakeSyntheticKeyboard()
{
    SyntheticKeyboard::setShared(this);
}

FakeSyntheticKeyboard::~FakeSyntheticKeyboard()
{
    SyntheticKeyboard::setShared(nullptr);
}

bool FakeSyntheticKeyboard::postPasteKeystroke()
{
    if (failing_)
        return false;
    // Recorded before the hook runs, so the hook already finds this paste in pasteTimes().
    pasteTimes_.push_back(Scheduler::main().now());
    if (onPaste_)
        onPaste_();
    return true;
}
