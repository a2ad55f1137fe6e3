/*
 * Tests context reading, password detection, the clipboard and text injection with real
 * counterparts: a separate target program, the accessibility bus, the X server and xclip. Changes
 * reach the other side asynchronously, so the tests send a command and then poll until its effect
 * can be read. The polling runs this process's event loop, which also answers clipboard requests
 * from other programs. The fixture keeps an X connection of its own to fake and query keys
 * independently of the code under test.
 */
#include "Base/Task.h"
#include "Platform/Pasteboard.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Workspace.h"
#include "Support/Linux/RealDesktop.h"
#include "Support/Linux/TargetWindow.h"
#include "SystemIntegration/ContextReader.h"
#include "SystemIntegration/PasswordGuard.h"
#include "SystemIntegration/TextInjectionService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <csignal>

namespace {

// Runs the event loop until the condition holds or the time is up; the condition's last
// answer is returned. This process serves the clipboard, so it must never block.
bool spinUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        // The condition gets one last look after the deadline, as the final round of events may
        // have fulfilled it.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Output of a command that may read the clipboard this process serves.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Blocking in waitForFinished could deadlock: xclip would wait for clipboard data that this
    // process could not hand over. A program that fails to start ends the wait too and gives an
    // empty string.
    spinUntil([&] { return process.state() == QProcess::NotRunning; });
    return QString::fromUtf8(process.readAllStandardOutput());
}

class RealTarget : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "the real-component tests need an X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed before a display was opened.
        if (display)
            XCloseDisplay(display);
    }

    bool isKeyDown(KeySym symbol)
    {
        // The server reports one bit for each of 256 keycodes. Keycode 62, for example, is bit 6
        // of byte 7, as 62 / 8 is 7 and 62 % 8 is 6.
        char keys[32] = {};
        XQueryKeymap(display, keys);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        return keys[code / 8] & (1 << (code % 8));
    }

    void fakeKey(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down, CurrentTime);
        // Returns once the server has handled the event, so code that runs next already finds the
        // key in its new state.
        XSync(display, False);
    }

    // Declared before the desktop, so the log is there during the desktop's construction and
    // outlives it.
    InMemoryLogStore log;
    RealDesktop desktop;
    Display* display = nullptr;
};

TEST_F(RealTarget, ContextAndPasswordGuardReadTheFocusedFieldOfTheProgramInFront)
{
    TargetWindow target;
    target.command("plain Hello wonderful world");

    DeepContext context;
    EXPECT_TRUE(spinUntil([&] {
        // Kept outside the lambda, so the checks below look at the very snapshot that ended the
        // wait. The expected selection is the last word of the text sent.
        context = ContextReader::captureDeepContext();
        return context.selectedText == "world";
    })) << "selection read: "
        << context.selectedText.value_or("<none>").toStdString();
    EXPECT_EQ(context.windowTitle, "Dictation Target");
    // Qt names its windows by WM_CLASS only; without a desktop file the name is the id.
    EXPECT_EQ(context.bundleId, "DictationTargetWindow");
    EXPECT_EQ(context.appName, "DictationTargetWindow");
    EXPECT_TRUE(context.isCommandModeCandidate);
    const auto frontmost = Workspace::shared().frontmostApplication();
    ASSERT_TRUE(frontmost);
    EXPECT_EQ(frontmost->processIdentifier, target.processId());
    EXPECT_FALSE(Workspace::shared().isCurrentApplication(*frontmost));
    const auto running = Workspace::shared().runningApplications("DictationTargetWindow");
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].processIdentifier, target.processId());
    // The plain field has to be answered with false first, or the true for the password field
    // would prove nothing.
    EXPECT_FALSE(PasswordGuard::isSecureFieldFocused());

    target.command("password");
    EXPECT_TRUE(spinUntil([] { return PasswordGuard::isSecureFieldFocused(); }));

    target.command("plain back to text");
    EXPECT_TRUE(spinUntil([] { return !PasswordGuard::isSecureFieldFocused(); }));
}

TEST_F(RealTarget, AFieldBehindThousandsOfElementsIsFoundByItsFocusEvent)
{
    TargetWindow target;
    target.command("crowd 6000");
    // Focus events are heard from the first use of the accessibility layer on, once the
    // bus has passed the subscription on: focus the field until its event arrived.
    EXPECT_TRUE(spinUntil(
        [&] {
            // Going by way of the password field makes the plain field gain the focus anew in each
            // round; a field that already has it would send no further event.
            target.command("password");
            target.command("plain crowded field words");
            return ContextReader::captureDeepContext().selectedText == "words";
        },
        15000));
    target.command("password");
    EXPECT_TRUE(spinUntil([] { return PasswordGuard::isSecureFieldFocused(); }));
}

TEST_F(RealTarget, ThisProgramsOwnFocusedFieldIsReadInProcess)
{
    QWidget window;
    window.setWindowTitle("Scratchpad");
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit("draft text here");
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    // Adding the fields to the layout makes them children of the window, which deletes them when
    // the test ends.
    layout->addWidget(plain);
    layout->addWidget(password);
    window.show();
    window.activateWindow();
    plain->setFocus();
    // Four characters from index 6: "draft " takes up 0 to 5, so exactly "text" is selected.
    plain->setSelection(6, 4);
    // The window becomes active only when the desktop grants it. Until then another program may be
    // in front, and the capture would read that one.
    ASSERT_TRUE(spinUntil([] {
        const auto frontmost = Workspace::shared().frontmostApplication();
        return frontmost && Workspace::shared().isCurrentApplication(*frontmost);
    }));
    ASSERT_TRUE(spinUntil([&] { return plain->hasFocus(); }));

    const DeepContext context = ContextReader::captureDeepContext();
    EXPECT_EQ(context.selectedText, "text");
    EXPECT_EQ(context.windowTitle, "Scratchpad");
    EXPECT_FALSE(PasswordGuard::isSecureFieldFocused());
    password->setFocus();
    ASSERT_TRUE(spinUntil([&] { return password->hasFocus(); }));
    // Asked once, without polling: a field of this process needs no round trip to another program.
    EXPECT_TRUE(PasswordGuard::isSecureFieldFocused());
}

TEST_F(RealTarget, AHungProgramInFrontCostsTheCallerOnlyTheTimeLimit)
{
    TargetWindow target;
    target.command("plain some selected words");
    // Shows that the selection can be read while the program runs, so its absence below is due to
    // the stop alone.
    ASSERT_TRUE(spinUntil([] { return ContextReader::captureDeepContext().selectedText == "words"; }));

    ::kill(pid_t(target.processId()), SIGSTOP);
    // Up to SIGCONT the results are only collected, not asserted: an early return would leave the
    // target program stopped.
    QElapsedTimer elapsed;
    elapsed.start();
    const DeepContext context = ContextReader::captureDeepContext();
    const bool secure = PasswordGuard::isSecureFieldFocused();
    const qint64 milliseconds = elapsed.elapsed();
    ::kill(pid_t(target.processId()), SIGCONT);

    // The accessibility reads fail instead of waiting out the bus's 25-second default.
    EXPECT_FALSE(context.selectedText);
    EXPECT_FALSE(secure);
    // The id is still known, because the X server holds a window's WM_CLASS and answers for it
    // without the program.
    EXPECT_EQ(context.bundleId, "DictationTargetWindow");
    // One limit for both reads together, the context and the password check.
    EXPECT_LT(milliseconds, 10000);
    EXPECT_TRUE(spinUntil([] { return ContextReader::captureDeepContext().selectedText == "words"; }));
}

TEST_F(RealTarget, MarkersAndTheSecretHintAreClipboardTargetsAndAnotherProgramsCopyIsAChange)
{
    Pasteboard& clipboard = Pasteboard::general();
    const qint64 written = TextInjectionService::writeTransient("dictated words", clipboard);

    // TARGETS asks the clipboard's owner for the list of formats it offers, one per line in
    // xclip's output.
    const QStringList targets = run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}).split('\n');
    for (const QString& type : {TextInjectionService::transientType, TextInjectionService::concealedType,
                                TextInjectionService::autoGeneratedType, QString("UTF8_STRING")})
        EXPECT_TRUE(targets.contains(type)) << type.toStdString();
    EXPECT_EQ(run("xclip", {"-selection", "clipboard", "-o"}), "dictated words");
    // What a clipboard manager reads before it decides to keep an entry.
    EXPECT_EQ(run("xclip", {"-selection", "clipboard", "-o", "-t", "x-kde-passwordManagerHint"}), "secret");
    // Other programs reading the clipboard is no change: the count is still the one that
    // writeTransient returned.
    EXPECT_EQ(clipboard.changeCount(), written);

    // xclip stays in the background to serve the copy, so its output is sent to /dev/null and does
    // not hold on to the pipes of run().
    run("sh", {"-c", "printf 'copied elsewhere' | xclip -selection clipboard -i >/dev/null 2>&1"});
    EXPECT_TRUE(spinUntil([&] { return clipboard.changeCount() != written; }));
    EXPECT_EQ(clipboard.data(0, "text/plain"), "copied elsewhere");
}

TEST_F(RealTarget, InjectPastesIntoTheOtherProgramAndTheClipboardComesBack)
{
    // Another program owns the clipboard: xclip serves it until someone else takes it.
    const QByteArray previous = "previous clipboard ✓";
    // Passed through '%s', so printf takes the text as data and not as a format.
    run("sh", {"-c", "printf '%s' '" + QString::fromUtf8(previous)
                         + "' | xclip -selection clipboard -t text/plain -i >/dev/null 2>&1"});
    // The injection must find this content in place, or there would be nothing to bring back
    // afterwards.
    ASSERT_TRUE(spinUntil([&] { return Pasteboard::general().data(0, "text/plain") == previous; }));

    TargetWindow target;
    target.command("plain ");
    // The user still holds a modifier; the paste must not turn into Shift+Ctrl+V.
    fakeKey(XK_Shift_R, true);

    // Covers umlauts, a dash and an emoji with a skin tone, which is two code points and four
    // UTF-16 units, so a loss in any conversion shows in the comparison.
    const QString dictated = QString::fromUtf8("Grüße aus Köln, Äpfel & Öl 👋🏽 – ß");
    // Stays empty until the coroutine is done, so the wait can tell an unfinished injection from
    // one that returned false.
    std::optional<bool> result;
    Task<>::run([&]() -> Async<> { result = co_await TextInjectionService::inject(dictated); });
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));

    EXPECT_TRUE(*result);
    // Polled even after success, since the other program handles the paste keystroke in its own
    // time.
    EXPECT_TRUE(spinUntil([&] { return target.plainText() == dictated; })) << target.plainText().toStdString();
    EXPECT_TRUE(isKeyDown(XK_Shift_R)) << "the held modifier was not pressed again";
    // The server keeps a faked key down until it is released, so leaving it would put Shift into
    // the tests that follow.
    fakeKey(XK_Shift_R, false);

    // Read through xclip to compare what other programs now get, byte for byte, including the
    // non-ASCII check mark.
    EXPECT_EQ(run("xclip", {"-selection", "clipboard", "-o"}).toUtf8(), previous);
}

} // namespace
