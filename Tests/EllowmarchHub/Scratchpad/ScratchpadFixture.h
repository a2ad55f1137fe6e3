/*
 * Base fixture that swaps process-wide state for one test: the constructor installs its own
 * settings, main scheduler and language, and the destructor withdraws the settings and the
 * language again.
 */
#pragma once

#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <gtest/gtest.h>

// Settings in memory, virtual time, an in-memory clipboard and desktop, English texts.
class ScratchpadFixture : public testing::Test {
protected:
    ScratchpadFixture()
    {
        UserDefaults::setStandard(&defaults);
        scheduler.makeMain();
        PreferredLanguages::setOverride(QStringList{"en-US"});
    }
    ~ScratchpadFixture() override
    {
        PreferredLanguages::setOverride(std::nullopt);
        // This runs before the members are destroyed, so the standard settings never point at a
        // dead object.
        UserDefaults::setStandard(nullptr);
    }

    UserDefaults defaults;
    VirtualScheduler scheduler;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeDesktopAppearance desktop;
};
