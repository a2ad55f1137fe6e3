#pragma once

#include "Platform/VirtualDesktops.h"

#include <vector>

// Remembers the windows put on every virtual desktop. Installs itself as the shared instance
// for its lifetime.
class FakeVirtualDesktops : public VirtualDesktops {
public:
    FakeVirtualDesktops();
    ~FakeVirtualDesktops() override;

    void showOnAll(QWindow& window) override;

    bool isOnAll(const QWindow& window) const;

private:
    std::vector<const QWindow*> windows_;
};
