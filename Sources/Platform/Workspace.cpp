/*
 * Forwards lookup and replacement of the shared Workspace object to SharedInstance, keyed by type.
 */
#include "Platform/Workspace.h"

#include "Base/SharedInstance.h"

Workspace& Workspace::shared()
{
    return SharedInstance<Workspace>::get("Workspace");
}

void Workspace::setShared(Workspace* workspace)
{
    SharedInstance<Workspace>::install(workspace);
}
