/*
 * Draws the complete hub window and the scratchpad window, keeps pictures of them and checks
 * layout and colours at chosen pixels. The language is set before the windows are built and each
 * language gets new ones, while the appearance is switched on the open window, so the views must
 * follow that change live. The shared stores, the fake permission and the virtual time come from
 * the fixture and are changed directly between pictures. A state changed for one picture is put
 * back before the next part, because later rounds use the same fixture.
 */
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Hub/EllowmarchHubMainView.h"
#include "EllowmarchHub/Hub/HubSidebar.h"
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Linux/ScreenshotLooks.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/SystemColor.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTest>

namespace {

using ScreenshotLooks::keep;
using ScreenshotLooks::Look;
using ScreenshotLooks::looks;

// The hub on every tab and the scratchpad, drawn on the real X server in both appearances and
// both languages. With ELLOWMARCH_SCREENSHOT_DIR set the pictures are kept for a look by eye.
class HubWindowsScreenshotTest : public HubTestEnvironment {};

TEST_F(HubWindowsScreenshotTest, TheHubOnEveryTabInBothAppearancesAndLanguages)
{
    modelStatus.update(InferenceStatus::ready("base"));
    // Twelve rounds of two entries make 24, enough to fill the history's list.
    for (int i = 0; i < 12; ++i) {
        history.add("Let's meet at ten tomorrow in the small conference room, and bring the quarterly figures.",
                    "lets meet at ten tomorrow in the small conference room and bring the quarterly figures", "Slack",
                    false, 6.0);
        history.add(QString::fromUtf8("Das Café ist ab Montag wieder geöffnet."),
                    QString::fromUtf8("das café ist ab montag wieder geöffnet"), "Notes", i % 2 == 0, 3.0);
    }
    for (const char* language : {"en", "de"}) {
        PreferredLanguages::setOverride(QStringList{language});
        // Both controllers are declared before the window, so they outlive the view inside it that
        // uses them.
        ScratchpadController scratchpad;
        EllowmarchHubController controller;
        QMainWindow window;
        auto* view = new EllowmarchHubMainView(controller, modelStatus, scratchpad);
        window.setCentralWidget(view);
        ThemedWindow::follow(window);
        window.resize(1100, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const Look& look : looks) {
            desktop.setColorScheme(look.scheme);
            for (const EllowmarchHubTab& tab : EllowmarchHubTab::allCases()) {
                controller.setSelectedTab(tab);
                // Lets the tab change, the new layout and the repaint happen before the window is
                // grabbed.
                QApplication::processEvents();
                const QImage image = window.grab().toImage();
                keep(window, QStringLiteral("hub %1 %2 %3").arg(tab.id(), look.name, language));
                // The tab's view takes the whole detail column, beside the sidebar.
                const QRect detail(view->sidebar().width(), 0, window.width() - view->sidebar().width(),
                                   window.height());
                // Compared in the window's coordinates: the tab must begin where the sidebar ends
                // and reach the right and bottom edges.
                EXPECT_EQ(QRect(view->tabView()->mapTo(&window, QPoint()), view->tabView()->size()), detail)
                    << tab.id().toStdString();
                // Near the left edge, so inside the sidebar. This point and the next are fixed
                // positions that fit the size of 1100 by 700 set above, so they must be read
                // before the window is made smaller.
                EXPECT_EQ(image.pixelColor(4, 380).rgb(),
                          SystemColors::color(SystemColor::sidebarBackground, look.appearance).rgb());
                // Inside the column's margin, left of any scroll bar, below the last card.
                EXPECT_EQ(image.pixelColor(1075, 600).rgb(),
                          EllowmarchTheme::color(EllowmarchTheme::Role::canvasBackground, look.appearance).rgb())
                    << tab.id().toStdString();
            }
        }
        // The banner over a tab while the permission is missing.
        keyboardAccess.trusted = false;
        // Changing the fake tells nobody; the controller learns of it by looking again, here and
        // when the permission comes back.
        controller.refreshPermissions();
        controller.setSelectedTab(EllowmarchHubTab::history);
        for (const Look& look : looks) {
            desktop.setColorScheme(look.scheme);
            keep(window, QStringLiteral("hub banner %1 %2").arg(look.name, language));
        }
        keyboardAccess.trusted = true;
        controller.refreshPermissions();
        modelStatus.update(InferenceStatus::loading("Loading"));
        // The appearance is still that of the last look in the loop above, so the name holds as
        // long as a dark one ends the list.
        keep(window, QStringLiteral("hub loading dark %1").arg(language));
        modelStatus.update(InferenceStatus::ready("base"));
        // At the smallest size the window takes, every tab still fits its column.
        desktop.setColorScheme(DesktopAppearance::ColorScheme::light);
        window.resize(window.minimumSize());
        for (const EllowmarchHubTab& tab : EllowmarchHubTab::allCases()) {
            controller.setSelectedTab(tab);
            QApplication::processEvents();
            keep(window, QStringLiteral("hub smallest %1 %2").arg(tab.id(), language));
            // A tab that needs more width than its column has would be cut off; equal is still
            // enough.
            EXPECT_LE(view->tabView()->minimumSizeHint().width(), view->tabView()->width()) << tab.id().toStdString();
        }
    }
}

TEST_F(HubWindowsScreenshotTest, TheScratchpadWindowInBothAppearancesAndLanguages)
{
    for (const char* language : {"en", "de"}) {
        PreferredLanguages::setOverride(QStringList{language});
        // Both languages share these settings, so text stored in the English round would otherwise
        // turn up in the German one.
        defaults.remove(SettingsKeys::scratchpadContent);
        ScratchpadController scratchpad;
        scratchpad.showScratchpad();
        QMainWindow* window = scratchpad.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        for (const Look& look : looks) {
            desktop.setColorScheme(look.scheme);
            keep(*window, QStringLiteral("scratchpad %1 %2").arg(look.name, language));
            // Set aside because the next picture needs an empty page; it goes back at the end of
            // the round so that the next look starts with text again.
            const QString kept = scratchpad.markdownText();
            scratchpad.setMarkdownText({});
            scratchpad.copyToClipboard();
            const QImage empty = window->grab().toImage();
            keep(*window, QStringLiteral("scratchpad empty copied %1 %2").arg(look.name, language));
            // With no text the centre of the window must show plain canvas.
            EXPECT_EQ(empty.pixelColor(window->width() / 2, window->height() / 2).rgb(),
                      EllowmarchTheme::color(EllowmarchTheme::Role::canvasBackground, look.appearance).rgb());
            // Moves virtual time on so that the effect of the copy has passed before the next look
            // is drawn.
            scheduler.advance(2);
            scratchpad.setMarkdownText(kept);
        }
    }
}

} // namespace
