/*
 * Keeps the addresses of the windows and compares those alone, without owning the windows or
 * reading from them.
 */
#include "Platform/Testing/FakeVirtualDesktops.h"

#include <algorithm>

FakeVirtualDesktops::FakeVirtualDesktops()
{
    VirtualDesktops::setShared(this);
}

FakeVirtualDesktops::~FakeVirtualDesktops()
{
    VirtualDesktops::setShared(nullptr);
}

void FakeVirtualDesktops::showOnAll(QWindow& window)
{
    windows_.push_back(&window);
}

bool FakeVirtualDesktops::isOnAll(const QWindow& window) const
{
    return std::ranges::find(windows_, &window) != windows_.end();
}
