#include "Platform/Accessibility.h"

#include "Platform/Linux/AtspiAccessibility.h"

#include <atomic>

namespace {
std::atomic<Accessibility*> sharedOverride{nullptr};
}

Accessibility& Accessibility::shared()
{
    if (Accessibility* accessibility = sharedOverride.load())
        return *accessibility;
    static AtspiAccessibility desktop(Workspace::shared());
    return desktop;
}

void Accessibility::setShared(Accessibility* accessibility)
{
    sharedOverride.store(accessibility);
}
