/*
 * Looks up and installs the process's open panel through SharedInstance<OpenPanel>.
 */
#include "Platform/OpenPanel.h"

#include "Base/SharedInstance.h"

OpenPanel& OpenPanel::shared()
{
    return SharedInstance<OpenPanel>::get("OpenPanel");
}

void OpenPanel::setShared(OpenPanel* panel)
{
    SharedInstance<OpenPanel>::install(panel);
}
