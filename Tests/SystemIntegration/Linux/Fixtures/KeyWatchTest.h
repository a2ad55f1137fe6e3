#pragma once

#include "Platform/Linux/X11KeyboardAccess.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/Linux/XTestInjector.h"
#include "SystemIntegration/ShortcutManager.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

// A test of the key watch on a real X server: keys pressed through XTest, and what a watched
// ShortcutManager reports of them collected in `events` as "pressed", "released", "start",
// "end", "cancel" and "toggle", in the order it reported them.
class KeyWatchTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets the X events reach us and the main thread deliver what they caused, for at most
    // five seconds; false when the condition never held.
    bool pumpUntil(const std::function<bool()>& condition);

    // Collects what the manager reports into `events` and starts its key watch.
    void watch(ShortcutManager& manager);

    XTestInjector injector;
    VirtualScheduler scheduler;
    InMemoryLogStore log;
    X11KeyboardAccess access;
    QStringList events;
};
