/*
 * Forwards to SharedInstance, passing a name and no factory for a default instance.
 */
#include "Platform/UrlEvents.h"

#include "Base/SharedInstance.h"

UrlEvents& UrlEvents::shared()
{
    return SharedInstance<UrlEvents>::get("UrlEvents");
}

void UrlEvents::setShared(UrlEvents* events)
{
    SharedInstance<UrlEvents>::install(events);
}
