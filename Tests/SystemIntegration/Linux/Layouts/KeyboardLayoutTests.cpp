#include "Platform/Linux/X11KeyEventTap.h"
#include "Platform/Linux/X11KeyboardLayout.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/Linux/Fixtures/KeyWatchTest.h"
#include "SystemIntegration/ShortcutManager.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

const XKeyCode rightAlt(108);
const XKeyCode rightCtrl(105);
const XKeyCode keyQ(24);
const XKeyCode keyC(54);

// On an X server of the test's own (scripts/own-display), whose layout the test sets.
class KeyboardLayoutTest : public KeyWatchTest {
protected:
    static void setLayout(const QString& layout)
    {
        ASSERT_EQ(QProcess::execute("setxkbmap", {"-layout", layout}), 0) << layout.toStdString();
    }

    // What the keys of the action delivered, once at least `count` deliveries arrived. A
    // delivery beyond those shows in the next call: keys arrive in the order they were pressed.
    QStringList after(const std::function<void()>& action, qsizetype count)
    {
        action();
        EXPECT_TRUE(pumpUntil([&] { return events.size() >= count; })) << "only " << events.join(", ").toStdString();
        return std::exchange(events, {});
    }

    void type(XKeyCode modifier, XKeyCode key)
    {
        injector.press(modifier);
        injector.tap(key);
        injector.release(modifier);
    }
};

// X11 never reports Fn. On a US layout right Alt is the key; German makes it AltGr, and
// then right Ctrl is. The key follows a switch of the layout and of the layout group.
TEST_F(KeyboardLayoutTest, TheDefaultKeyFollowsTheLayoutAndItsGroup)
{
    setLayout("us");
    X11KeyboardLayout layout;
    DefaultTriggerKey defaultKey(false, layout);
    EXPECT_EQ(defaultKey.key(), TriggerKey::rightOption);

    setLayout("de");
    EXPECT_TRUE(pumpUntil([&] { return defaultKey.key() == TriggerKey::rightCommand; })) << "after setxkbmap de";
    setLayout("us,de");
    EXPECT_TRUE(pumpUntil([&] { return defaultKey.key() == TriggerKey::rightOption; })) << "the first group is us";

    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(display);
    XkbLockGroup(display.get(), XkbUseCoreKbd, 1);
    XFlush(display.get());
    EXPECT_TRUE(pumpUntil([&] { return defaultKey.key() == TriggerKey::rightCommand; })) << "the German group";
    XkbLockGroup(display.get(), XkbUseCoreKbd, 0);
    XFlush(display.get());
    EXPECT_TRUE(pumpUntil([&] { return defaultKey.key() == TriggerKey::rightOption; }));
}

// «@» is AltGr+Q on a German keyboard, and «@@» two of them in a row: each is a take
// cancelled at once, never a hands-free toggle. The default key there is right Ctrl, which
// AltGr characters do not touch, and Ctrl shortcuts with it are cancelled as well.
TEST_F(KeyboardLayoutTest, OnAGermanLayoutTypedCharactersAndShortcutsAreNoDictation)
{
    setLayout("de");
    ShortcutManager altGr(TriggerKey::rightOption, std::make_unique<X11KeyEventTap>());
    watch(altGr);
    const QStringList chord{"pressed", "start", "cancel", "released"};
    EXPECT_EQ(after([&] { type(rightAlt, keyQ); }, 4), chord);
    EXPECT_EQ(after([&] { type(rightAlt, keyQ); }, 4), chord);
    scheduler.advance(1);
    scheduler.runUntilIdle();
    EXPECT_TRUE(events.isEmpty()) << "no held-back end, no toggle: " << events.join(", ").toStdString();
    altGr.stopMonitoring();

    X11KeyboardLayout layout;
    ShortcutManager byDefault(DefaultTriggerKey(false, layout).key(), std::make_unique<X11KeyEventTap>());
    watch(byDefault);
    type(rightAlt, keyQ);
    EXPECT_EQ(after([&] { injector.press(rightCtrl); }, 2), QStringList({"pressed", "start"}))
        << "whatever AltGr+Q caused would have arrived before right Ctrl's press";
    EXPECT_EQ(after([&] { injector.tap(keyC); }, 1), QStringList({"cancel"}));
    EXPECT_EQ(after([&] { injector.release(rightCtrl); }, 1), QStringList({"released"}));
    EXPECT_EQ(after([&] { injector.press(rightCtrl); }, 2), QStringList({"pressed", "start"}));
    scheduler.advance(0.5);
    EXPECT_EQ(after([&] { injector.release(rightCtrl); }, 2), QStringList({"released", "end"}))
        << "held alone, right Ctrl dictates";
}

} // namespace
