/*
 * Forwards lookup and replacement of the shared VirtualDesktops object to SharedInstance, keyed by
 * its type.
 */
#include "Platform/VirtualDesktops.h"

#include "Base/SharedInstance.h"

VirtualDesktops& VirtualDesktops::shared()
{
    return SharedInstance<VirtualDesktops>::get("VirtualDesktops");
}

void VirtualDesktops::setShared(VirtualDesktops* desktops)
{
    SharedInstance<VirtualDesktops>::install(desktops);
}
