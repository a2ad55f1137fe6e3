#include "Platform/SyntheticKeyboard.h"

#include "Platform/Linux/XTestKeyboard.h"
#include "Platform/SharedInstance.h"

SyntheticKeyboard& SyntheticKeyboard::shared()
{
    return SharedInstance<SyntheticKeyboard>::get([] { return new XTestKeyboard; });
}

void SyntheticKeyboard::setShared(SyntheticKeyboard* keyboard)
{
    SharedInstance<SyntheticKeyboard>::replace(keyboard);
}
