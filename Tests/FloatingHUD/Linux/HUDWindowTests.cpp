/*
 * Runs the HUD controller with its real window on an X server and checks what the server and the
 * user would notice: position, focus, mouse input, opacity, mask and pixels. States go in through
 * the controller, which owns the window; the tests then pump X events and the virtual scheduler
 * until the expected result appears. Waiting for the server takes real time, while work posted by
 * the controller runs only when the scheduler is told to. Without a compositor the panel is cut
 * out by a mask, and with one it is translucent and gets margins for its shadow.
 */
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "FloatingHUD/HUDController.h"
#include "FloatingHUD/HUDPlacement.h"
#include "FloatingHUD/HUDView.h"
#include "FloatingHUD/HUDWindow.h"
#include "Platform/Linux/X11WindowCompositing.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/Linux/ScreenCapture.h"
#include "Support/Linux/XTestInjector.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/SettingsKeys.h"
#include "X11TestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Kind = HUDRowPart::Kind;

const XKeyCode keyA(38);
// Fills the desktop behind the panel, and is also what a pixel outside the capsule must look like.
const QColor backdrop(58, 110, 165);

// A window of another application that has the keyboard focus while the panel shows.
class TargetWindow : public QWidget {
public:
    TargetWindow()
    {
        setWindowTitle("Target");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&field);
        setGeometry(100, 100, 400, 120);
    }
    // Held by value although the layout makes it a child of the window. As a member it is
    // destroyed before the QWidget base deletes its children, and it leaves the parent on the way,
    // so it is not deleted twice.
    QLineEdit field;
};

// Runs on the real X server of the test harness; without one these tests fail, never skip.
class HUDWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the test body, but TearDown still runs and must cope with a
        // controller that was never made.
        ASSERT_TRUE(x11.isConnected()) << "these tests need the X server of scripts/test";
        scheduler.makeMain();
        // The defaults belong to this fixture, so positions saved by a drag stay within one test.
        // They are installed before the controller is made.
        UserDefaults::setStandard(&defaults);
        controller = std::make_unique<HUDController>([this](HUDViewModel& model) {
            auto made = std::make_unique<HUDWindow>(model, compositing);
            // The controller takes ownership; the fixture keeps only a plain pointer, which is
            // valid until the controller is reset.
            window = made.get();
            return made;
        });
        scheduler.runUntilIdle();
    }
    void TearDown() override
    {
        // The controller and its window go first, while the defaults are still installed. The
        // global pointer is then cleared, because the defaults it refers to end with the fixture.
        controller.reset();
        UserDefaults::setStandard(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
    }

    // Delivers X events and, unless told not to, the work the controller posted.
    bool pumpUntil(const std::function<bool()>& condition, bool runPostedWork = true)
    {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            if (runPostedWork)
                scheduler.runUntilIdle();
            if (condition())
                return true;
            QThread::msleep(2);
        }
        return false;
    }
    // Keeps events and posted work flowing for a fixed real time, for use where no condition tells
    // when something is over.
    void pumpFor(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            scheduler.runUntilIdle();
            QThread::msleep(2);
        }
    }

    // Where a part of the row is on the screen.
    QPoint onScreen(Kind kind) const
    {
        // The part must belong to the state now shown, so call this after the state was set and
        // the window laid out.
        const HUDRowPart* part = window->view().row().find(kind);
        EXPECT_TRUE(part);
        const QPointF origin = window->view().shape().boundingRect().topLeft();
        return window->view().mapToGlobal((origin + part->frame.center()).toPoint());
    }

    void focus(TargetWindow& target)
    {
        target.show();
        target.activateWindow();
        // The server's focus and the field's focus inside Qt change at different moments, so both
        // are awaited before a test relies on them.
        ASSERT_TRUE(pumpUntil([&] { return x11.focusedTopLevel() == target.winId() && target.field.hasFocus(); }))
            << "the target window did not get the keyboard focus";
    }

    X11TestClient x11;
    XTestInjector keyboard;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    FakePasteboard pasteboard;
    FakeDesktopAppearance desktopAppearance;
    X11WindowCompositing compositing;
    HUDWindow* window = nullptr;
    std::unique_ptr<HUDController> controller;
};

TEST_F(HUDWindowTest, PanelShowsIsClickedAndDraggedWhileTheTargetKeepsTheFocus)
{
    TargetWindow target;
    focus(target);
    int stops = 0;
    controller->viewModel().onStopHandsFree = [&] { ++stops; };

    controller->updateState(HUDState::handsFree(0.3f));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // An override-redirect window is neither placed nor decorated nor given the focus by the
    // window manager.
    EXPECT_TRUE(x11.isOverrideRedirect(window->winId())) << "the window manager must leave the panel alone";
    const QRect frame = window->frame();
    // Nothing was saved yet, so the panel has to be at the default position for its size.
    EXPECT_EQ(frame, HUDPlacement::frame(window->activeScreen(), frame.size(), std::nullopt));

    // The pointer moves and presses through the X server, so a panel that took the focus on a
    // click would be noticed here.
    x11.movePointer(onScreen(Kind::stopButton));
    x11.pressButton();
    x11.releaseButton();
    ASSERT_TRUE(pumpUntil([&] { return stops == 1; })) << "the stop button did not act";
    EXPECT_EQ(x11.focusedTopLevel(), target.winId());

    const QPoint grip = onScreen(Kind::breathingIndicator);
    x11.movePointer(grip);
    x11.pressButton();
    // Five steps of (-20, -30) add up to (-100, -150). Pumping between them delivers the moves one
    // by one, as in a real drag.
    for (int step = 1; step <= 5; ++step) {
        x11.movePointer(grip + QPoint(-20, -30) * step);
        pumpFor(10);
    }
    x11.releaseButton();
    // The release reaches the panel only through the event loop, so the test waits for the stored
    // value before it reads the position.
    ASSERT_TRUE(pumpUntil([&] { return defaults.contains(SettingsKeys::hudPositionY); })) << "the drag was not saved";
    EXPECT_EQ(defaults.doubleValue(SettingsKeys::hudPositionX), frame.x() - 100);
    EXPECT_EQ(defaults.doubleValue(SettingsKeys::hudPositionY), frame.y() - 150);
    // Without a compositor the window has no shadow margins, so its own position equals that of
    // the frame.
    EXPECT_EQ(window->pos(), frame.topLeft() + QPoint(-100, -150));
    // The press that began the drag was on the indicator and must not have counted as a click on
    // the stop button.
    EXPECT_EQ(stops, 1);

    // The target still types.
    EXPECT_EQ(x11.focusedTopLevel(), target.winId());
    EXPECT_EQ(QGuiApplication::focusWindow(), target.windowHandle());
    // The key goes to whichever window has the keyboard focus on the server, so an "a" in the
    // field proves that the target kept it.
    keyboard.tap(keyA);
    EXPECT_TRUE(pumpUntil([&] { return target.field.text() == "a"; }));

    controller->updateState(HUDState::idle());
    EXPECT_TRUE(pumpUntil([&] { return !window->isVisible(); }));
}

TEST_F(HUDWindowTest, WithACompositorThePanelIsSeeThroughCastsItsShadowAndFades)
{
    // On X11 a compositor announces itself by owning a selection. Owning it is enough to make the
    // panel behave as if there were one, although nothing blends the windows here.
    x11.claimCompositingSelection();
    ASSERT_TRUE(compositing.isActive());
    controller->updateState(HUDState::processing("Transcribing..."));
    // Read before any event is handled, so this is the starting value of the fade.
    EXPECT_EQ(window->alpha(), 0) << "fading in";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect frame = window->frame();
    EXPECT_EQ(frame, HUDPlacement::frame(window->activeScreen(), frame.size(), std::nullopt));
    // The window is larger than the frame by the shadow's margins, while the frame alone decides
    // the placement. The capsule therefore sits at the same place with or without a shadow.
    EXPECT_EQ(window->geometry(), frame.marginsAdded(HUDView::shadowMargins));
    EXPECT_TRUE(window->mask().isEmpty());
    EXPECT_TRUE(pumpUntil([&] { return window->alpha() == 1; }));

    // The fade runs on its own; only its completion takes the panel off.
    controller->updateState(HUDState::idle());
    // Passing false leaves the posted completion waiting in the scheduler. That separates the end
    // of the fade from the hiding: the panel is fully transparent but still visible until
    // runUntilIdle runs the completion.
    EXPECT_TRUE(pumpUntil([&] { return window->alpha() == 0; }, false));
    EXPECT_TRUE(window->isVisible());
    scheduler.runUntilIdle();
    EXPECT_FALSE(window->isVisible());

    // Once the compositor is gone the next show cuts the capsule out again.
    x11.releaseCompositingSelection();
    controller->updateState(HUDState::processing("Transcribing..."));
    // Without a compositor there are no margins for a shadow and no fade either: the window is as
    // large as its frame and opaque at once.
    EXPECT_EQ(window->geometry(), window->frame());
    EXPECT_FALSE(window->mask().isEmpty());
    EXPECT_EQ(window->alpha(), 1);
}

struct Appearance {
    const char* name;
    DesktopAppearance::ColorScheme scheme;
    // The capsule's fill without a compositor.
    QColor solid;
};

const Appearance appearances[] = {{"light", DesktopAppearance::ColorScheme::light, QColor(246, 246, 246)},
                                  {"dark", DesktopAppearance::ColorScheme::dark, QColor(38, 38, 40)}};

struct Shot {
    const char* name;
    // A function rather than a finished state, so that tr picks its text when the picture is
    // taken, under the language set by then. It stays empty for the quick copy entries, which do
    // not call it.
    std::function<HUDState()> state;
    // The pill as the pipeline shows it, optionally after a click of its button.
    bool quickCopy = false;
    bool copied = false;
};

std::vector<Shot> shots()
{
    using EllowmarchL10n::tr;
    return {
        {"recording-quiet", [] { return HUDState::recording(0); }},
        {"recording-loud", [] { return HUDState::recording(0.6f); }},
        {"handsfree", [] { return HUDState::handsFree(0.12f); }},
        {"processing", [] { return HUDState::processing(tr("Transcribing...", "Transkribiere...")); }},
        {"processing-two-lines",
         [] { return HUDState::processing(tr("Loading model...\n42 %", "Lade Modell...\n42 %")); }},
        {"finished", [] { return HUDState::finished(tr("Inserted", "Eingefügt")); }},
        {"quickcopy", nullptr, true},
        {"quickcopy-copied", nullptr, true, true},
        {"error", [] { return HUDState::error(tr("Microphone error", "Mikrofonfehler")); }},
        {"error-two-lines",
         [] { return HUDState::error(tr("Error: model missing\ndetails", "Fehler: Modell fehlt\nDetails")); }},
        {"minimized", [] { return HUDState::minimized(); }},
    };
}

// The panel's look over a desktop colour, as a compositor would blend it, at twice the scale.
QImage composited(HUDViewModel& model, QSize size)
{
    HUDView view(model);
    view.setTranslucent(true);
    // The margins are read after the view was made translucent, so the size includes whatever room
    // it keeps for the shadow in that mode.
    view.resize(size.grownBy(view.contentsMargins()));
    // Twice the pixels with a device pixel ratio of 2 keeps the layout unchanged and only sharpens
    // it: a view of 100 by 60 points fills 200 by 120 pixels.
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(backdrop);
    view.render(&image);
    return image;
}

// One picture per appearance and language: each state blended (left) and cut out by the
// mask on the real screen (right, enlarged to the same scale).
class ContactSheet {
public:
    void add(const QImage& blended, const QImage& masked)
    {
        // The screen picture has one pixel per point, so doubling it makes it match the blended
        // one.
        rows_.push_back({blended, masked.scaled(masked.size() * 2)});
    }
    bool save(const QString& path) const
    {
        constexpr int gap = 16;
        int width = 0;
        int height = gap;
        for (const auto& [blended, masked] : rows_) {
            // Three gaps: left of the first picture, between the two and right of the second. The
            // height starts with one gap and adds one per row, so a single row of 100 gives 16 +
            // 100 + 16 = 132.
            width = std::max(width, blended.width() + masked.width() + 3 * gap);
            height += std::max(blended.height(), masked.height()) + gap;
        }
        QImage sheet(width, height, QImage::Format_RGB32);
        sheet.fill(backdrop);
        QPainter painter(&sheet);
        int y = gap;
        for (const auto& [blended, masked] : rows_) {
            QImage plain = blended;
            // With the ratio of 2 left in place the painter would draw the picture at half its
            // pixel size. Changing the copy leaves the stored image as it was.
            plain.setDevicePixelRatio(1);
            painter.drawImage(gap, y, plain);
            painter.drawImage(2 * gap + plain.width(), y, masked);
            y += std::max(plain.height(), masked.height()) + gap;
        }
        // Painting has to end before the image is written.
        painter.end();
        return sheet.save(path);
    }

private:
    std::vector<std::pair<QImage, QImage>> rows_;
};

// What the X server shows of the panel and 10 points around it.
QImage screenAround(const QRect& frame)
{
    // The margin of 10 shifts coordinates: the frame's top left corner is pixel (10, 10) of the
    // result.
    return ScreenCapture::area(frame.marginsAdded({10, 10, 10, 10}));
}

bool near(QColor actual, QColor expected)
{
    // Allows 3 steps per channel, so an expected 246 accepts 243 to 249.
    return std::abs(actual.red() - expected.red()) <= 3 && std::abs(actual.green() - expected.green()) <= 3
           && std::abs(actual.blue() - expected.blue()) <= 3;
}

TEST_F(HUDWindowTest, EveryStateShowsCutOutOfThePanelWithoutACompositor)
{
    // With a compositor the panel would not use a mask, and the pixel checks below would test
    // something else.
    ASSERT_FALSE(compositing.isActive()) << "the harness's X server runs no compositor";
    QWidget desktop;
    desktop.setPalette(QPalette(backdrop));
    // A plain widget does not paint its palette's background by itself.
    desktop.setAutoFillBackground(true);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop));
    const QString folder = qEnvironmentVariable("ELLOWMARCH_SCREENSHOT_DIR");

    for (const Appearance& appearance : appearances) {
        desktopAppearance.setColorScheme(appearance.scheme);
        for (const char* language : {"en", "de"}) {
            // Set before shots() and the states are evaluated, since their texts are chosen by the
            // current language.
            PreferredLanguages::setOverride(QStringList{language});
            ContactSheet sheet;
            for (const Shot& shot : shots()) {
                const QString name = QStringLiteral("%1 %2 %3").arg(shot.name, appearance.name, language);
                if (shot.quickCopy)
                    controller->showQuickCopy("Dictated text");
                else
                    controller->updateState(shot.state());
                if (shot.copied)
                    controller->viewModel().copyQuickCopyText("Dictated text");
                ASSERT_TRUE(pumpUntil([&] {
                    // The window follows a new state only after events were handled, so the test
                    // waits for the row's size with the minimum of 50 by 34. The 14 by 14 dot, for
                    // example, sits in a panel of 50 by 34.
                    return window->isVisible() && window->size() == window->view().sizeHint().expandedTo({50, 34});
                })) << qPrintable(name);
                // The corner shows the desktop through the mask; inside, the capsule is solid.
                const QRect frame = window->frame();
                // The minimized dot has no capsule, so only its corner pixel is checked.
                const bool capsule = window->view().row().inCapsule;
                QImage screen;
                const bool shown = pumpUntil([&] {
                    screen = screenAround(frame);
                    // The first pixel is the frame's corner, which the rounded capsule leaves
                    // free. The second lies 3 points inside the left edge at half the height; for
                    // a frame 34 high that is (13, 27). The picture is taken anew on each try,
                    // because painting reaches the screen with a delay.
                    return near(screen.pixelColor(10, 10), backdrop)
                           && (!capsule || near(screen.pixelColor(13, 10 + frame.height() / 2), appearance.solid));
                });
                EXPECT_TRUE(shown) << qPrintable(name);
                if (!folder.isEmpty()) {
                    // The pictures show the state after its fade-in and the springs have settled.
                    pumpFor(400);
                    screen = screenAround(frame);
                }
                // Built from the same model, so the blended picture shows the same state and
                // copied mark as the screen.
                const QImage blended = composited(controller->viewModel(), frame.size());
                sheet.add(blended, screen);
            }
            // Pictures are written only when the environment variable names a folder; the checks
            // above run either way.
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                EXPECT_TRUE(
                    sheet.save(QDir(folder).filePath(QStringLiteral("hud-%1-%2.png").arg(appearance.name, language))));
            }
        }
    }
}

} // namespace
