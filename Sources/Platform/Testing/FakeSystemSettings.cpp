/*
 * Records each pane it opens; with hasPages off it records nothing and returns false.
 */
#include "Platform/Testing/FakeSystemSettings.h"

FakeSystemSettings::FakeSystemSettings()
{
    SystemSettings::setShared(this);
}

FakeSystemSettings::~FakeSystemSettings()
{
    SystemSettings::setShared(nullptr);
}

bool FakeSystemSettings::open(SystemSettingsPane pane)
{
    if (hasPages)
        opened.push_back(pane);
    return hasPages;
}
