#include "Platform/Workspace.h"

#include "Platform/Linux/X11Workspace.h"
#include "Platform/SharedInstance.h"

Workspace& Workspace::shared()
{
    return SharedInstance<Workspace>::get([] { return new X11Workspace; });
}

void Workspace::setShared(Workspace* workspace)
{
    SharedInstance<Workspace>::replace(workspace);
}
