#include "Base/PreferredLanguages.h"
#include "EllowmarchApp/AppDelegate.h"
#include "EllowmarchApp/CompositionRoot.h"
#include "EllowmarchApp/MenuCommands.h"
#include "EllowmarchApp/StatusMenu.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Onboarding/OnboardingController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Services/DiagnosticsReport.h"
#include "EllowmarchHub/Settings/ApplicationChooser.h"
#include "FloatingHUD/HUDView.h"
#include "FloatingHUD/HUDWindow.h"
#include "ScreenComparison.h"
#include "Support/Linux/ScreenCapture.h"
#include "Support/Linux/WindowManager.h"
#include "Support/Linux/XTestInjector.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemTraySelection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

namespace {

const XKeyCode leftSuper(133);
const XKeyCode leftAlt(64);
const XKeyCode keyS(39);

// Long enough for a compositor to compose a change and a file dialog to list its folder.
constexpr int settleMilliseconds = 5000;

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Whether a client holds the named selection of the first screen.
bool selectionHeld(const char* name)
{
    xcb_connection_t* x11 = connection();
    auto* atom = xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    auto* owner = xcb_get_selection_owner_reply(x11, xcb_get_selection_owner(x11, atom->atom), nullptr);
    const bool held = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return held;
}

// The whole program in this process, as main() builds it, on the X server that
// scripts/own-display gave this test: openbox manages the windows and, when asked, xcompmgr
// composes them. Settings, data and the runtime folder are the test's own, so it starts as on a
// user's first launch, with the scratchpad's URL on its command line. Every window and menu is
// opened as the user opens it and what the screen shows of it is compared with its own
// rendering. With ELLOWMARCH_SCREENSHOT_DIR set, the screen's picture of each is kept.
class WindowsOnScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "HOME"})
            qputenv(folder, home.filePath(folder).toUtf8());
        const QString runtime = home.filePath("XDG_RUNTIME_DIR");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // The speech model it fetches at start comes from nowhere: tests never reach the network.
        qputenv("HF_ENDPOINT", "http://127.0.0.1:9");
        ASSERT_TRUE(windowManager.start()) << "openbox did not start";
        ASSERT_TRUE(tray.isHeld());
    }

    void TearDown() override
    {
        if (delegate) {
            delegate->applicationWillTerminate();
            delegate.reset();
        }
        PreferredLanguages::setOverride(std::nullopt);
        compositor.kill();
        compositor.waitForFinished();
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted()) << qPrintable(program);
    }

    void startCompositor()
    {
        start(compositor, "xcompmgr", {});
        ASSERT_TRUE(QTest::qWaitFor([] { return selectionHeld("_NET_WM_CM_S0"); }, 10000)) << "xcompmgr did not start";
    }

    void launch(const char* appearance, const char* language)
    {
        // The program's windows and controllers live as long as the process, as in the program.
        static bool launched = false;
        ASSERT_FALSE(std::exchange(launched, true)) << "each test launches the program in a process of its own, "
                                                       "as ctest runs them (--gtest_filter for one)";
        qputenv("ELLOWMARCH_APPEARANCE", appearance);
        PreferredLanguages::setOverride(QStringList{language});
        suffix = QStringLiteral(" %1 %2 %3")
                     .arg(compositor.state() == QProcess::Running ? "composited" : "plain", appearance, language);
        ASSERT_FALSE(CompositionRoot::claimSingleInstance({"Ellowmarch", "ellowmarch://scratchpad"}));
        CompositionRoot::installSystemInstances();
        CompositionRoot::installApplicationWide();
        delegate = std::make_unique<AppDelegate>(CompositionRoot::appDelegateParts());
        delegate->applicationDidFinishLaunching();
    }

    // Waits until the screen shows the window as it draws itself; on failure the pictures go to
    // the test's folder (or ELLOWMARCH_SCREENSHOT_DIR) and the message names them.
    void expectOnScreen(QWidget* window, const QString& what, const QImage& beneath = {})
    {
        const QString name = what + suffix;
        ASSERT_TRUE(window) << qPrintable(name) << ": no such window";
        EXPECT_FALSE(window->windowIcon().pixmap(32).isNull()) << qPrintable(name) << ": no icon for the title bar";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << qPrintable(name) << ": the window was never exposed";
        std::unique_ptr<ScreenComparison> comparison;
        const bool shown = QTest::qWaitFor(
            [&] {
                comparison = std::make_unique<ScreenComparison>(*window, beneath);
                return comparison->matches();
            },
            settleMilliseconds);
        const QString kept = qEnvironmentVariable("ELLOWMARCH_SCREENSHOT_DIR");
        if (!kept.isEmpty())
            ScreenCapture::area(QGuiApplication::primaryScreen()->geometry())
                .save(QDir(kept).filePath(name + QStringLiteral(".png")));
        if (shown)
            return;
        const QString folder = kept.isEmpty() ? QDir::current().filePath("WindowsOnScreen") : kept;
        comparison->save(folder, name);
        ADD_FAILURE() << qPrintable(name) << " (" << window->metaObject()->className() << " \""
                      << qPrintable(window->windowTitle()) << "\" at "
                      << qPrintable(QStringLiteral("%1,%2 %3x%4")
                                        .arg(window->x())
                                        .arg(window->y())
                                        .arg(window->width())
                                        .arg(window->height()))
                      << "): the screen shows " << 100 * comparison->matchingShare() << "% of the "
                      << 100 * comparison->visibleShare() << "% of the window that is visible as the window drew it; "
                      << "pictures in " << qPrintable(folder);
    }

    // Runs what opens a modal dialog and compares the dialog while its own loop runs, then
    // closes it.
    void expectModalOnScreen(const QString& what, const std::function<void()>& open)
    {
        bool checked = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            expectOnScreen(modal, what);
            checked = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start();
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return checked && !QApplication::activeModalWidget(); }, 20000))
            << qPrintable(what) << ": no dialog, or it did not close";
    }

    // Until the keyboard focus has stayed on one window for a while (longer than Qt waits before
    // it takes a focus change as final).
    static void waitUntilTheFocusRests()
    {
        xcb_window_t focus = XCB_WINDOW_NONE;
        int unchanged = 0;
        for (int i = 0; i < 100 && unchanged < 6; ++i) {
            auto* reply = xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
            const xcb_window_t now = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            unchanged = now == focus ? unchanged + 1 : 0;
            focus = now;
            QTest::qWait(50);
        }
    }

    QWidget* hub() const { return EllowmarchHubController::shared().hubWindow(); }
    QWidget* scratchpad() const { return ScratchpadController::shared().window(); }
    QWidget* onboarding() const { return OnboardingController::shared().window(); }

    void closeScratchpad()
    {
        scratchpad()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !scratchpad()->isVisible(); }));
    }

    void everyWindowReachesTheScreen()
    {
        // First launch: the onboarding, and the scratchpad that the launch's URL asked for above it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scratchpad() && scratchpad()->isVisible(); }, 10000));
        expectOnScreen(scratchpad(), "scratchpad at start");
        expectOnScreen(onboarding(), "onboarding first");
        closeScratchpad();

        XTestInjector keys;
        keys.press(leftSuper);
        keys.press(leftAlt);
        keys.tap(keyS);
        keys.release(leftAlt);
        keys.release(leftSuper);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scratchpad()->isVisible(); }, 5000)) << "the hot key did nothing";
        expectOnScreen(scratchpad(), "scratchpad by hot key");
        closeScratchpad();
        delegate->handleGetURLEvent("ellowmarch://scratchpad");
        expectOnScreen(scratchpad(), "scratchpad by URL");
        closeScratchpad();

        for (const char* tab : {"history", "dictionary", "customModes", "scratchpad", "fileTranscriber", "settings"}) {
            delegate->showHub(tab);
            expectOnScreen(hub(), QStringLiteral("hub %1").arg(tab));
        }
        // The onboarding again, over the hub that covered it, by URL and from the menu.
        delegate->handleGetURLEvent("ellowmarch://onboarding");
        expectOnScreen(onboarding(), "onboarding by URL over the hub");
        onboarding()->close();
        delegate->menuCommands().openOnboardingAction();
        expectOnScreen(onboarding(), "onboarding from the menu");
        // As when the user clicks the tray icon: the window manager is done moving the focus, which
        // would close a popup that opened before.
        ASSERT_TRUE(QTest::qWaitForWindowActive(onboarding()));
        waitUntilTheFocusRests();

        // The status menu where a click on the tray icon opens it, and each of its submenus.
        ASSERT_TRUE(delegate->statusMenu()) << "the program found no tray";
        QMenu& menu = delegate->statusMenu()->menu();
        menu.popup(QGuiApplication::primaryScreen()->geometry().topRight() + QPoint(-20, 20));
        expectOnScreen(&menu, "status menu");
        int submenus = 0;
        for (QAction* item : menu.actions()) {
            if (!item->menu())
                continue;
            ++submenus;
            menu.setActiveAction(item);
            QTest::keyClick(&menu, Qt::Key_Right);
            expectOnScreen(item->menu(), QStringLiteral("status menu %1").arg(submenus));
            QTest::keyClick(item->menu(), Qt::Key_Left);
        }
        EXPECT_EQ(submenus, 3);
        menu.close();

        // The dialogs, with the windows they belong to behind them.
        FileTranscriberViewModel transcriber;
        expectModalOnScreen("open audio or video file", [&] { transcriber.chooseFile(); });
        expectModalOnScreen("save transcript", [&] { transcriber.exportText(); });
        expectModalOnScreen("save subtitles", [&] { transcriber.exportSRT(); });
        expectModalOnScreen("export diagnostics", [] { DiagnosticsReport::exportWithSavePanel(); });
        expectModalOnScreen("app chooser", [&] { ApplicationChooser::choose(hub()); });
        expectModalOnScreen("edit by voice alert", [&] { delegate->menuCommands().showEditByVoiceHelpAction(); });
        expectModalOnScreen("update alert", [&] { delegate->menuCommands().checkForUpdatesAction(); });
        expectModalOnScreen("about box", [&] { delegate->menuCommands().showAboutAction(); });
        // The scratchpad's own dialog, from the scratchpad that stays on top of every other window.
        delegate->showScratchpad();
        ASSERT_TRUE(QTest::qWaitForWindowActive(scratchpad()));
        expectModalOnScreen("export scratchpad", [] { ScratchpadController::shared().exportMarkdown(); });
        scratchpad()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(scratchpad()));
        expectModalOnScreen("clear scratchpad question", [&] {
            for (QAbstractButton* button : scratchpad()->findChildren<QAbstractButton*>()) {
                if (button->toolTip() == EllowmarchL10n::tr("Clear scratchpad", "Notizblock leeren"))
                    button->click();
            }
        });
        closeScratchpad();

        // The status panel over the windows, translucent where a compositor runs, once its
        // content has faded in: without a compositor the window is opaque at once.
        const QImage beneath = ScreenCapture::area(QGuiApplication::primaryScreen()->geometry());
        delegate->hudController().updateState(HUDState::recording(0.5f));
        HUDWindow* panel = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* hud = qobject_cast<HUDWindow*>(window);
                        hud && hud->isVisible() && hud->alpha() == 1 && hud->view().hasArrived())
                        panel = hud;
                }
                return panel != nullptr;
            },
            5000))
            << "no status panel";
        expectOnScreen(panel, "status panel", compositor.state() == QProcess::Running ? beneath : QImage());
    }

    QTemporaryDir home;
    WindowManager windowManager;
    QProcess compositor;
    SystemTraySelection tray;
    std::unique_ptr<AppDelegate> delegate;
    QString suffix;
};

TEST_F(WindowsOnScreenTest, WithoutACompositorInTheLightAppearanceInEnglish)
{
    launch("light", "en");
    everyWindowReachesTheScreen();
}

TEST_F(WindowsOnScreenTest, WithACompositorInTheDarkAppearanceInGerman)
{
    startCompositor();
    launch("dark", "de");
    everyWindowReachesTheScreen();
}

} // namespace
