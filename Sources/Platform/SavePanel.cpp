/*
 * Looks up and installs the process's save panel through SharedInstance<SavePanel>.
 */
#include "Platform/SavePanel.h"

#include "Base/SharedInstance.h"

SavePanel& SavePanel::shared()
{
    return SharedInstance<SavePanel>::get("SavePanel");
}

void SavePanel::setShared(SavePanel* panel)
{
    SharedInstance<SavePanel>::install(panel);
}
