/*
 * Passes both the lookup and the replacement of the shared KeyboardAccess on to SharedInstance.
 */
#include "Platform/KeyboardAccess.h"

#include "Base/SharedInstance.h"

KeyboardAccess& KeyboardAccess::shared()
{
    return SharedInstance<KeyboardAccess>::get("KeyboardAccess");
}

void KeyboardAccess::setShared(KeyboardAccess* access)
{
    SharedInstance<KeyboardAccess>::install(access);
}
