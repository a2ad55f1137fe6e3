/*
 * Gives callers the paste keyboard by reference through SharedInstance, with setShared() choosing
 * which object that is.
 */
#include "Platform/SyntheticKeyboard.h"

#include "Base/SharedInstance.h"

SyntheticKeyboard& SyntheticKeyboard::shared()
{
    return SharedInstance<SyntheticKeyboard>::get("SyntheticKeyboard");
}

void SyntheticKeyboard::setShared(SyntheticKeyboard* keyboard)
{
    SharedInstance<SyntheticKeyboard>::install(keyboard);
}
