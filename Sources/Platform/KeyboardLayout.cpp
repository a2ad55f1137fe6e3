#include "Platform/KeyboardLayout.h"

#include "Platform/Linux/X11KeyboardLayout.h"
#include "Platform/SharedInstance.h"

KeyboardLayout& KeyboardLayout::shared()
{
    return SharedInstance<KeyboardLayout>::get([] { return new X11KeyboardLayout; });
}

void KeyboardLayout::setShared(KeyboardLayout* layout)
{
    SharedInstance<KeyboardLayout>::replace(layout);
}
