/*
 * Hands the lookup and installation of the machine information object to
 * SharedInstance<SystemInfo>.
 */
#include "Platform/SystemInfo.h"

#include "Base/SharedInstance.h"

SystemInfo& SystemInfo::shared()
{
    return SharedInstance<SystemInfo>::get("SystemInfo");
}

void SystemInfo::setShared(SystemInfo* info)
{
    SharedInstance<SystemInfo>::install(info);
}
