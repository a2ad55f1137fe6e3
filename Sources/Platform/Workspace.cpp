#include "Platform/Workspace.h"

#include "Platform/Linux/X11Workspace.h"

#include <atomic>

namespace {
std::atomic<Workspace*> sharedOverride{nullptr};
}

Workspace& Workspace::shared()
{
    if (Workspace* workspace = sharedOverride.load())
        return *workspace;
    static X11Workspace desktop;
    return desktop;
}

void Workspace::setShared(Workspace* workspace)
{
    sharedOverride.store(workspace);
}
