#pragma once

#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "LocalInference/ModelStatusManager.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <gtest/gtest.h>

// What the hub's and the scratchpad's windows meet: settings in memory, virtual time, the
// keyboard permission granted, an in-memory clipboard and desktop, English texts, and a
// speech model status of the test's own.
class HubTestEnvironment : public testing::Test {
protected:
    // The program's shared status is fed by the speech engine; a test feeds its own.
    class ModelStatus : public ModelStatusManager {
    public:
        ModelStatus() = default;
    };

    HubTestEnvironment()
    {
        UserDefaults::setStandard(&defaults);
        scheduler.makeMain();
        PreferredLanguages::setOverride(QStringList{"en-US"});
    }
    ~HubTestEnvironment() override
    {
        PreferredLanguages::setOverride(std::nullopt);
        UserDefaults::setStandard(nullptr);
    }

    UserDefaults defaults;
    VirtualScheduler scheduler;
    FakeKeyboardAccess keyboardAccess;
    FakeDesktopAppearance desktop;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    ModelStatus modelStatus;
};
