/*
 * Forwards the lookup and the replacement of the program-wide colour scheme source to
 * SharedInstance.
 */
#include "Platform/DesktopAppearance.h"

#include "Base/SharedInstance.h"

DesktopAppearance& DesktopAppearance::shared()
{
    return SharedInstance<DesktopAppearance>::get("DesktopAppearance");
}

void DesktopAppearance::setShared(DesktopAppearance* appearance)
{
    SharedInstance<DesktopAppearance>::install(appearance);
}
