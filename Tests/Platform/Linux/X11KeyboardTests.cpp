#include "Platform/KeyCodeTable.h"
#include "Platform/Linux/X11KeyEventTap.h"
#include "Platform/Linux/X11KeyboardAccess.h"
#include "Platform/Linux/X11KeyboardLayout.h"
#include "Platform/Linux/XTestKeyboard.h"
#include "Support/Linux/XTestInjector.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

namespace {

const XKeyCode leftCtrl(37);
const XKeyCode leftAlt(64);
const XKeyCode rightAlt(108);
const XKeyCode keyQ(24);

// Runs on the real X server of the test harness; without one these tests fail, never skip.
class X11Keyboard : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "these tests need the X server of scripts/test";
        ASSERT_TRUE(injector.isConnected()) << "no X server on DISPLAY " << qgetenv("DISPLAY").constData();
    }

    // Waits for one more delivery and returns everything delivered so far.
    QStringList after(const std::function<void()>& action)
    {
        const qsizetype before = events.size();
        action();
        QDeadlineTimer deadline(5000);
        while (events.size() == before && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        EXPECT_GT(events.size(), before) << "nothing arrived from the X server";
        return std::exchange(events, {});
    }

    XTestInjector injector;
    QStringList events;
};

// Neither the keys the paste lifts nor its own Ctrl and V reach the watcher, while XTEST keys
// of another connection, the same keys included, still do. Keys that are no modifiers show
// only as the moment one went down.
TEST_F(X11Keyboard, KeyTapLeavesOutOnlyOwnPastedKeysAndNamesNoOtherKey)
{
    X11KeyEventTap tap;
    ASSERT_TRUE(
        tap.start([this](const KeyEventTap::FlagsChanged& change) { events << QString::number(change.keyCode.value); },
                  [this] { events << "other key"; }));
    const auto name = [](XKeyCode key) { return QString::number(KeyCodeTable::toMac(key).value); };
    const QString alt = name(rightAlt);
    const QString ctrl = name(leftCtrl);
    XTestKeyboard keyboard;

    EXPECT_EQ(after([&] { injector.press(rightAlt); }), QStringList({alt}));
    EXPECT_EQ(after([&] { injector.press(leftAlt); }), QStringList({name(leftAlt)}));
    ASSERT_TRUE(keyboard.postPasteKeystroke());
    ASSERT_TRUE(keyboard.postPasteKeystroke());
    // Keys that leaked through would arrive before the injector's next one.
    EXPECT_EQ(after([&] { injector.press(leftCtrl); }), QStringList({ctrl}));
    EXPECT_EQ(after([&] { injector.release(leftCtrl); }), QStringList({ctrl}));
    EXPECT_EQ(after([&] { injector.tap(keyQ); }), QStringList({"other key"}));
    EXPECT_EQ(after([&] { injector.release(rightAlt); }), QStringList({alt}));
    injector.release(leftAlt);
}

TEST_F(X11Keyboard, LayoutNamesKeysAndAccessIsGranted)
{
    X11KeyboardLayout layout;
    EXPECT_EQ(layout.character(MacKeyCode(1)), QString("s"));
    EXPECT_EQ(layout.character(MacKeyCode(18)), QString("1"));
    EXPECT_EQ(layout.character(MacKeyCode(63)), std::nullopt) << "Fn has no X key";
    EXPECT_TRUE(X11KeyboardAccess().isTrusted(false));
}

} // namespace
