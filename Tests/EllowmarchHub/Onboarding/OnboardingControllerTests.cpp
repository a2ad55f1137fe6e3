/*
 * Follows the onboarding window through showing, closing and finishing, with a simple button in
 * place of the real wizard view. The controller gets two callbacks from the fixture: one records
 * the state at the moment the hub would open, the other counts and builds the views. The tests
 * read those records, the stored flag and the controller's window pointer, and let pending
 * deletions run before they check that a window is really gone.
 */
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Onboarding/OnboardingController.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Stands in for the wizard's view: a finish button and a step the test moves.
class WizardStandIn : public QPushButton {
public:
    explicit WizardStandIn(OnboardingController::FinishAction finish)
    {
        connect(this, &QPushButton::clicked, this, [finish] { finish(); });
    }
    // A new view starts at 1, so a changed value tells a reused wizard from a rebuilt one.
    int step = 1;
};

class OnboardingControllerTest : public testing::Test {
protected:
    OnboardingControllerTest()
        : controller(
            defaults,
            [this] {
                // Reads the flag while the hub is being opened, so the recorded text proves which
                // came first.
                events.push_back(defaults.boolValue(SettingsKeys::onboardingCompleted).value_or(false)
                                     ? "hub after flag"
                                     : "hub before flag");
                if (controller.window())
                    events.push_back("window still there");
            },
            [this](OnboardingController::FinishAction finish) {
                ++viewsMade;
                return new WizardStandIn(std::move(finish));
            })
    {
    }

    // Null while the controller has no window; callers that dereference the result must have shown
    // the wizard first.
    WizardStandIn* view() const
    {
        return controller.window() ? controller.window()->findChild<WizardStandIn*>() : nullptr;
    }

    void settle()
    {
        // Deletions requested with deleteLater wait for a return to the event loop, and
        // processEvents alone does not carry them out here, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    FakeDesktopAppearance desktop;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("settings.json")};
    std::vector<std::string> events;
    int viewsMade = 0;
    // Declared last, so the settings, events and counter its callbacks use are built before it and
    // destroyed after it.
    OnboardingController controller;
};

TEST_F(OnboardingControllerTest, ShowsUnlessFinishedOrForced)
{
    EXPECT_FALSE(controller.isOnboardingCompleted());
    controller.showOnboardingIfNeeded(false);
    ASSERT_NE(controller.window(), nullptr);
    controller.closeOnboarding();
    settle();

    defaults.setBool(SettingsKeys::onboardingCompleted, true);
    EXPECT_TRUE(controller.isOnboardingCompleted());
    controller.showOnboardingIfNeeded(false);
    EXPECT_EQ(controller.window(), nullptr);
    controller.showOnboardingIfNeeded(true);
    EXPECT_NE(controller.window(), nullptr);
}

TEST_F(OnboardingControllerTest, ASecondShowFrontsTheSameWizard)
{
    controller.showOnboardingIfNeeded(true);
    OnboardingWindow* first = controller.window();
    view()->step = 4;
    controller.showOnboardingIfNeeded(true);
    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(view()->step, 4);
    EXPECT_EQ(viewsMade, 1);
    EXPECT_EQ(first->size(), OnboardingWindow::contentSize);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(OnboardingControllerTest, ClosingDropsTheWindowAndLeavesTheFlagUnset)
{
    controller.showOnboardingIfNeeded(true);
    // A QPointer turns null when its object is deleted, which shows that the window was destroyed
    // and not just forgotten by the controller.
    QPointer<OnboardingWindow> closed = controller.window();
    view()->step = 4;
    closed->close();
    // The controller has to let go during close() itself, before any deferred deletion runs.
    EXPECT_EQ(controller.window(), nullptr);
    settle();
    EXPECT_TRUE(closed.isNull());
    EXPECT_FALSE(defaults.contains(SettingsKeys::onboardingCompleted));

    controller.showOnboardingIfNeeded(true);
    EXPECT_EQ(viewsMade, 2);
    EXPECT_EQ(view()->step, 1);
}

TEST_F(OnboardingControllerTest, FinishingWritesTheFlagThenDropsTheWindowThenOpensTheHub)
{
    // The second run starts with the flag already set, and shows that a forced wizard can be
    // finished again after the first window is gone.
    for (int run = 0; run < 2; ++run) {
        events.clear();
        controller.showOnboardingIfNeeded(true);
        QPointer<OnboardingWindow> window = controller.window();
        view()->click();
        // A single event means that the hub opened once, after the flag was written and with the
        // controller's window already dropped.
        EXPECT_EQ(events, (std::vector<std::string>{"hub after flag"})) << run;
        EXPECT_TRUE(controller.isOnboardingCompleted());
        EXPECT_EQ(controller.window(), nullptr);
        settle();
        EXPECT_TRUE(window.isNull());
    }
}

} // namespace
