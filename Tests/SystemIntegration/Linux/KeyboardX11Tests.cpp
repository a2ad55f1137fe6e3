/*
 * Exercises trigger keys, global hot keys and shortcut naming on a real X server. Injected keys
 * travel through the server to the event tap or the hot key system and come back as entries in
 * `events` or as callback counts, which the tests wait for with pumpUntil. Gesture timing comes
 * from the virtual scheduler, so a hold of 0.5 seconds costs no real time. Pressed keys, NumLock
 * and the key mapping are server state that outlives a test, so the tests put them back before
 * they end.
 */
#include "Platform/CarbonModifiers.h"
#include "Platform/EventFlags.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/Linux/X11HotKeySystem.h"
#include "Platform/Linux/X11KeyEventTap.h"
#include "Platform/Linux/X11KeyboardLayout.h"
#include "Platform/Linux/XTestKeyboard.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/Linux/Fixtures/KeyWatchTest.h"
#include "SystemIntegration/ShortcutManager.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

const XKeyCode leftCtrl(37);
const XKeyCode leftAlt(64);
const XKeyCode rightAlt(108);
const XKeyCode rightCtrl(105);
const XKeyCode keyS(39);
const XKeyCode keyD(40);
const XKeyCode numLock(77);
// Carbon's names for what is Ctrl+Alt on the X keyboard: command is matched by Ctrl and option by
// Alt.
constexpr quint32 commandOption = CarbonModifiers::command | CarbonModifiers::option;

// Runs on the real X server of the test harness; without one these tests fail, never skip.
class KeyboardX11Test : public KeyWatchTest {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs and must cope with a
        // SetUp that stopped halfway.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "these tests need the X server of scripts/test";
        KeyWatchTest::SetUp();
        KeyboardLayout::setShared(&layout);
    }

    void TearDown() override
    {
        // The shared pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        KeyboardLayout::setShared(nullptr);
        KeyWatchTest::TearDown();
    }

    // Waits for one more delivery and returns everything delivered so far.
    QStringList after(const std::function<void()>& action)
    {
        // Entries already in the list are returned as well, so a caller that expects an exact list
        // starts with an empty one. The wait ends at the first new entry; a pair such as "pressed"
        // and "start" is complete only because both arrive in the same round of pumpUntil.
        const qsizetype before = events.size();
        action();
        EXPECT_TRUE(pumpUntil([&] { return events.size() > before; })) << "nothing arrived from the X server";
        return std::exchange(events, {});
    }

    void pressCtrlAltS()
    {
        // The modifiers go down before S and up after it, so the server sees S with both held.
        injector.press(leftCtrl);
        injector.press(leftAlt);
        injector.tap(keyS);
        injector.release(leftAlt);
        injector.release(leftCtrl);
    }

    X11KeyboardLayout layout;
};

TEST_F(KeyboardX11Test, RightAltHoldAndTapBecomeDictationActions)
{
    ShortcutManager manager(TriggerKey::rightOption, std::make_unique<X11KeyEventTap>());
    watch(manager);

    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({"pressed", "start"}));
    scheduler.advance(0.5);
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({"released", "end"}));

    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({"pressed", "start"}));
    // Released after 0.1 s the press counts as a tap, and its "end" is held back because a second
    // tap could still follow. After 0.5 s, as above, "end" comes with the release.
    scheduler.advance(0.1);
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({"released"}));
    // No key is involved in the late "end": moving the clock on by 0.35 s delivers it, so `events`
    // is read directly.
    scheduler.advance(0.35);
    EXPECT_EQ(events, QStringList({"end"}));
    // Reading the list did not empty it; "end" would otherwise head the next result.
    events.clear();

    // Left Alt is not the trigger: held on its own it does nothing, and right Alt still counts.
    injector.press(leftAlt);
    // Had left Alt reported anything, it would stand before "pressed" in this list, since the
    // server delivers keys in order.
    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({"pressed", "start"}));
    scheduler.advance(0.5);
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({"released", "end"}));
    injector.release(leftAlt);
}

TEST_F(KeyboardX11Test, RightCtrlDoubleTapTogglesHandsFree)
{
    ShortcutManager manager(TriggerKey::rightCommand, std::make_unique<X11KeyEventTap>());
    watch(manager);

    EXPECT_EQ(after([&] { injector.press(rightCtrl); }), QStringList({"pressed", "start"}));
    scheduler.advance(0.1);
    EXPECT_EQ(after([&] { injector.release(rightCtrl); }), QStringList({"released"}));
    scheduler.advance(0.2);
    // The second press comes 0.2 s after the first release, while the first tap's "end" is still
    // held back. The take that the first press started is therefore cancelled, and hands-free is
    // toggled instead.
    EXPECT_EQ(after([&] { injector.press(rightCtrl); }), QStringList({"pressed", "cancel", "toggle"}));
    EXPECT_EQ(after([&] { injector.release(rightCtrl); }), QStringList({"released"}));
    // A full second is longer than the hold-back, so an "end" left over from either tap would show
    // up now.
    scheduler.advance(1);
    EXPECT_TRUE(events.isEmpty());
}

// The paste keystroke lifts the held trigger key and presses it again; the user, who holds
// it for the next dictation, did neither.
TEST_F(KeyboardX11Test, OwnPasteKeystrokeIsNoTriggerChange)
{
    ShortcutManager manager(TriggerKey::rightOption, std::make_unique<X11KeyEventTap>());
    watch(manager);
    XTestKeyboard keyboard;

    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({"pressed", "start"}));
    scheduler.advance(0.5);
    ASSERT_TRUE(keyboard.postPasteKeystroke());
    // Nothing was pumped since the paste, so anything its key events had caused would appear ahead
    // of "released" here.
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({"released", "end"}));

    // Pasting while the trigger is up, then a quick tap: a single tap, no double tap.
    ASSERT_TRUE(keyboard.postPasteKeystroke());
    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({"pressed", "start"}));
    scheduler.advance(0.1);
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({"released"}));
    scheduler.advance(0.35);
    EXPECT_EQ(events, QStringList({"end"}));
}

// An open menu in another application grabs the keyboard; dictation must still start.
TEST_F(KeyboardX11Test, WatchGoesOnWhileAnotherClientGrabsTheKeyboard)
{
    // A second connection counts as another client to the server. Closing it also gives up the
    // grab, so later tests find the keyboard free.
    std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(other);
    ASSERT_EQ(
        XGrabKeyboard(other.get(), DefaultRootWindow(other.get()), True, GrabModeAsync, GrabModeAsync, CurrentTime),
        GrabSuccess);
    XSync(other.get(), False);
    ShortcutManager manager(TriggerKey::rightOption, std::make_unique<X11KeyEventTap>());
    watch(manager);
    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({"pressed", "start"}));
    scheduler.advance(0.5);
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({"released", "end"}));
}

TEST_F(KeyboardX11Test, HotKeyFiresWithNumLockOffAndOn)
{
    GlobalHotKeyCenter center(std::make_unique<X11HotKeySystem>());
    int fired = 0;
    ASSERT_TRUE(center.registerHotKey(1, commandOption, [&] { ++fired; }));
    // The lock state is compared with what was found, not assumed to be off.
    const unsigned locked = injector.lockedModifiers();
    pressCtrlAltS();
    EXPECT_TRUE(pumpUntil([&] { return fired == 1; }));

    injector.tap(numLock);
    EXPECT_NE(injector.lockedModifiers(), locked) << "NumLock is now on";
    pressCtrlAltS();
    EXPECT_TRUE(pumpUntil([&] { return fired == 2; }));
    injector.tap(numLock);
    EXPECT_EQ(injector.lockedModifiers(), locked);

    injector.tap(keyS);
    center.suspendAll();
    pressCtrlAltS();
    center.resumeAll();
    // This last chord gives the wait something to end on: it alone takes the count from 2 to 3,
    // and the keys before it have been handled by then.
    pressCtrlAltS();
    EXPECT_TRUE(pumpUntil([&] { return fired == 3; }));
    EXPECT_EQ(fired, 3) << "neither plain S nor the keys pressed while suspended fire";
}

// The server holds one grab per combination for us, however often it was registered.
TEST_F(KeyboardX11Test, SameCombinationRegisteredTwiceFiresBothUntilEachIsUnregistered)
{
    GlobalHotKeyCenter center(std::make_unique<X11HotKeySystem>());
    int first = 0;
    int second = 0;
    const auto firstIdentifier = center.registerHotKey(1, commandOption, [&] { ++first; });
    ASSERT_TRUE(firstIdentifier);
    ASSERT_TRUE(center.registerHotKey(1, commandOption, [&] { ++second; }));
    pressCtrlAltS();
    EXPECT_TRUE(pumpUntil([&] { return first == 1 && second == 1; }));

    center.unregisterHotKey(*firstIdentifier);
    pressCtrlAltS();
    EXPECT_TRUE(pumpUntil([&] { return second == 2; })) << "the other registration still holds the grab";
    // Checked once the second callback has run, so the first had its chance to fire on the same
    // chord.
    EXPECT_EQ(first, 1);
}

TEST_F(KeyboardX11Test, HeldHotKeyFiresOnce)
{
    GlobalHotKeyCenter center(std::make_unique<X11HotKeySystem>());
    int fired = 0;
    ASSERT_TRUE(center.registerHotKey(1, commandOption, [&] { ++fired; }));
    injector.press(leftCtrl);
    injector.press(leftAlt);
    injector.press(keyS);
    EXPECT_TRUE(pumpUntil([&] { return fired == 1; }));
    // Real time, not the virtual clock: the server repeats a held key by its own timer, and the
    // hold must be long enough for repeats to begin.
    QDeadlineTimer held(1200);
    // The condition is true at once, so each call is a single round of event handling.
    while (!held.hasExpired())
        pumpUntil([] { return true; });
    injector.release(keyS);
    injector.release(leftAlt);
    injector.release(leftCtrl);
    EXPECT_EQ(fired, 1);
}

TEST_F(KeyboardX11Test, GrabThatAnotherClientHoldsIsARefusedRegistration)
{
    std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(other);
    XGrabKey(other.get(), keyD.value, ControlMask | Mod1Mask, DefaultRootWindow(other.get()), True, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey only queues its request. Without the sync the center, on its own connection, could
    // reach the server first and get the grab.
    XSync(other.get(), False);

    GlobalHotKeyCenter center(std::make_unique<X11HotKeySystem>());
    EXPECT_FALSE(center.registerHotKey(2, commandOption, [] {}));
    EXPECT_TRUE(center.isRegistrationBlocked(2, commandOption));

    // The server drops a client's grabs when its connection closes, so the same registration is
    // now accepted and no longer counts as blocked.
    other.reset();
    EXPECT_TRUE(center.registerHotKey(2, commandOption, [] {}));
    EXPECT_FALSE(center.isRegistrationBlocked(2, commandOption));
}

TEST_F(KeyboardX11Test, RecordedShortcutIsNamedByTheLayoutAndAccessIsGranted)
{
    // With Control held, A types the control character U+0001, which has no printable form. The
    // letter in "⌃A" must therefore come from key code 0 by way of the layout.
    const auto recorded = CustomShortcutModel::from(0, EventFlags::control, QString(QChar(0x01)));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->displayString, "⌃A");
    EXPECT_TRUE(ShortcutManager::checkAccessibilityPermissions(false));
}

// The German ^ key is a dead key; a spare keycode stands in for it, so the server's layout
// stays as the other tests expect it.
TEST_F(KeyboardX11Test, DeadKeyIsNamedByItsAccent)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(display);
    const KeyCode spare = 8;
    int width = 0;
    // Saved with all its columns: `width` is the number of symbols per key, and writing back just
    // one would lose the rest.
    KeySym* saved = XGetKeyboardMapping(display.get(), spare, 1, &width);
    KeySym deadCircumflex = XK_dead_circumflex;
    XChangeKeyboardMapping(display.get(), spare, 1, &deadCircumflex, 1);
    // The layout asks the server separately from this connection, so the new mapping must be in
    // force before it is queried.
    XSync(display.get(), False);

    const MacKeyCode key = KeyCodeTable::toMac(XKeyCode(spare));
    const std::optional<QString> text = layout.character(key);
    const auto recorded = CustomShortcutModel::from(static_cast<quint16>(key.value), EventFlags::control, std::nullopt);

    // Restored before the expectations, because a failed ASSERT returns from the test and would
    // leave the changed key to the tests after it.
    XChangeKeyboardMapping(display.get(), spare, width, saved, 1);
    XFree(saved);
    XSync(display.get(), False);
    EXPECT_EQ(text, QString("^"));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->displayString, "⌃^");
}

} // namespace
