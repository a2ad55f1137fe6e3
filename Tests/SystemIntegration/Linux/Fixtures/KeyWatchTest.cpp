/*
 * Set-up and waiting for the key watch tests: X events arrive in real time while scheduled work
 * runs on a virtual clock, so the wait loop serves both in turn.
 */
#include "KeyWatchTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

void KeyWatchTest::SetUp()
{
    ASSERT_TRUE(injector.isConnected()) << "no X server on DISPLAY " << qgetenv("DISPLAY").constData();
    scheduler.makeMain();
    KeyboardAccess::setShared(&access);
}

void KeyWatchTest::TearDown()
{
    KeyboardAccess::setShared(nullptr);
}

bool KeyWatchTest::pumpUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        scheduler.runUntilIdle();
        // Checked after both queues ran, so even a condition that already holds gets one round of
        // delivery.
        if (condition())
            return true;
        QThread::msleep(2);
    }
    return false;
}

void KeyWatchTest::watch(ShortcutManager& manager)
{
    QObject::connect(&manager, &ShortcutManager::keyStateChanged,
                     [this](KeyState state) { events << (state == KeyState::pressed ? "pressed" : "released"); });
    QObject::connect(&manager, &ShortcutManager::keyActionTriggered, [this](KeyAction action) {
        // Indexed by the enum's numeric value: the names must keep the order of KeyAction.
        const char* names[] = {"start", "end", "cancel", "toggle"};
        events << names[static_cast<int>(action)];
    });
    manager.startMonitoring();
    ASSERT_TRUE(manager.hasEventTap());
}
