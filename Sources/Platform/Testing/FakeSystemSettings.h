#pragma once

#include "Platform/SystemSettings.h"

#include <vector>

// Records the pages asked for; installs itself as the shared settings for its lifetime.
class FakeSystemSettings : public SystemSettings {
public:
    FakeSystemSettings();
    ~FakeSystemSettings() override;

    bool open(SystemSettingsPane pane) override;

    std::vector<SystemSettingsPane> opened;
    bool hasPages = true;
};
