/*
 * Passes both the lookup and the replacement of the shared KeyboardLayout on to SharedInstance.
 */
#include "Platform/KeyboardLayout.h"

#include "Base/SharedInstance.h"

KeyboardLayout& KeyboardLayout::shared()
{
    return SharedInstance<KeyboardLayout>::get("KeyboardLayout");
}

void KeyboardLayout::setShared(KeyboardLayout* layout)
{
    SharedInstance<KeyboardLayout>::install(layout);
}
