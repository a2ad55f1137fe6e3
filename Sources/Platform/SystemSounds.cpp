/*
 * Leaves finding and installing the source of named sounds to SharedInstance<SystemSounds>.
 */
#include "Platform/SystemSounds.h"

#include "Base/SharedInstance.h"

SystemSounds& SystemSounds::shared()
{
    return SharedInstance<SystemSounds>::get("SystemSounds");
}

void SystemSounds::setShared(SystemSounds* sounds)
{
    SharedInstance<SystemSounds>::install(sounds);
}
