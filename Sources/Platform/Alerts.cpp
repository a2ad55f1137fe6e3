/*
 * Forwards lookup and replacement of the program-wide alert presenter to SharedInstance.
 */
#include "Platform/Alerts.h"

#include "Base/SharedInstance.h"

Alerts& Alerts::shared()
{
    return SharedInstance<Alerts>::get("Alerts");
}

void Alerts::setShared(Alerts* alerts)
{
    SharedInstance<Alerts>::install(alerts);
}
