/*
 * Clears the shared instance on destruction instead of bringing back an earlier one.
 */
#include "Platform/Testing/FakeSystemInfo.h"

FakeSystemInfo::FakeSystemInfo()
{
    SystemInfo::setShared(this);
}

FakeSystemInfo::~FakeSystemInfo()
{
    SystemInfo::setShared(nullptr);
}
