#include "Platform/Accessibility.h"

#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/SharedInstance.h"

Accessibility& Accessibility::shared()
{
    return SharedInstance<Accessibility>::get([] { return new AtspiAccessibility(Workspace::shared()); });
}

void Accessibility::setShared(Accessibility* accessibility)
{
    SharedInstance<Accessibility>::replace(accessibility);
}
