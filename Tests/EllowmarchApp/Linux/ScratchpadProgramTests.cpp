#include "Base/UserDefaults.h"
#include "Support/Linux/ProgramEnvironment.h"
#include "Support/Linux/ProgramWindowsOnScreen.h"
#include "Support/Linux/XTestInjector.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// After the others: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <csignal>

namespace {

namespace Screen = ProgramWindowsOnScreen;

// The key that types the letter on the test's X server.
XKeyCode keyFor(KeySym letter)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return XKeyCode();
    const XKeyCode key(static_cast<quint8>(XKeysymToKeycode(display, letter)));
    XCloseDisplay(display);
    return key;
}

std::optional<QString> storedScratchpad(const QString& settings)
{
    return UserDefaults(settings).string(SettingsKeys::scratchpadContent);
}

// Each keystroke in the scratchpad is in the settings file moments later, while the program runs
// on: a program killed without a chance to clean up loses none of it, and leaves a whole file.
TEST(EllowmarchProgramScratchpad, WhatIsTypedIsInTheSettingsFileAtOnceAndOutlivesAKill)
{
    QTemporaryDir home;
    const QString settings = home.filePath("XDG_CONFIG_HOME/Ellowmarch/settings.json");
    {
        UserDefaults prepared(settings);
        prepared.setBool(SettingsKeys::onboardingCompleted, true);
        prepared.setString(SettingsKeys::scratchpadContent, QString());
    }
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment::inHome(home, "http://127.0.0.1:9"));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ELLOWMARCH_PROGRAM), {QStringLiteral("ellowmarch://scratchpad")});
    ASSERT_TRUE(program.waitForStarted());
    const qint64 processId = program.processId();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Screen::shows(processId, "Ellowmarch Scratchpad", QSize(720, 520)); }, 30000))
        << "no scratchpad";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screen::focusedProcess() == processId; }, 10000))
        << "the scratchpad does not have the keyboard";

    XTestInjector keys;
    ASSERT_TRUE(keys.isConnected());
    QString typed;
    for (const auto& [letter, text] : {std::pair{XK_h, "h"}, {XK_e, "e"}, {XK_l, "l"}, {XK_l, "l"}, {XK_o, "o"}}) {
        keys.tap(keyFor(letter));
        typed += QString::fromLatin1(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedScratchpad(settings) == typed; }, 5000))
            << "not saved: " << typed.toStdString();
    }

    ::kill(static_cast<pid_t>(processId), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(storedScratchpad(settings), QString("hello"));
    EXPECT_EQ(UserDefaults(settings).boolValue(SettingsKeys::onboardingCompleted), true);
}

} // namespace
