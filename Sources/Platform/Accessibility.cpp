/*
 * Forwards the lookup and the replacement of the program-wide accessibility reader to
 * SharedInstance.
 */
#include "Platform/Accessibility.h"

#include "Base/SharedInstance.h"

Accessibility& Accessibility::shared()
{
    return SharedInstance<Accessibility>::get("Accessibility");
}

void Accessibility::setShared(Accessibility* accessibility)
{
    SharedInstance<Accessibility>::install(accessibility);
}
