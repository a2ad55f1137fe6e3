#include "Platform/KeyboardAccess.h"

#include "Platform/Linux/X11KeyboardAccess.h"
#include "Platform/SharedInstance.h"

KeyboardAccess& KeyboardAccess::shared()
{
    return SharedInstance<KeyboardAccess>::get([] { return new X11KeyboardAccess; });
}

void KeyboardAccess::setShared(KeyboardAccess* access)
{
    SharedInstance<KeyboardAccess>::replace(access);
}
