/*
 * Connects callers to the settings opener through SharedInstance, with setShared() passing on the
 * pointer it gets.
 */
#include "Platform/SystemSettings.h"

#include "Base/SharedInstance.h"

SystemSettings& SystemSettings::shared()
{
    return SharedInstance<SystemSettings>::get("SystemSettings");
}

void SystemSettings::setShared(SystemSettings* settings)
{
    SharedInstance<SystemSettings>::install(settings);
}
