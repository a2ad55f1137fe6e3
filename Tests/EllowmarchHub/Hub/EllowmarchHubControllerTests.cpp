/*
 * Tests the hub window, its controller and the main view that follows the controller's selected
 * tab. The test environment supplies the settings, keyboard access, model status and save status;
 * a test changes one of these and then looks at the sidebar, the banners or the tab view. Some
 * changes show at once, while others arrive through the Qt event loop or the scheduler, which the
 * test has to run before it checks. Most tests build the main view directly, and only those about
 * the window itself or its keyboard focus go through showHub.
 */
#include "Base/NotificationCenter.h"
#include "EllowmarchHub/Components/TryAgainButton.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Hub/EllowmarchHubMainView.h"
#include "EllowmarchHub/Hub/HubSidebar.h"
#include "EllowmarchHub/Hub/HubSidebarRow.h"
#include "EllowmarchHub/Hub/ModelStatusRow.h"
#include "EllowmarchHub/Hub/PermissionBanner.h"
#include "EllowmarchHub/Hub/StoreSaveBanner.h"
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/OnboardingController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"
#include "EllowmarchHub/Settings/SetupAssistantCard.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

namespace {

class EllowmarchHubControllerTest : public HubTestEnvironment {
protected:
    // Made the way showHub makes the window's content, with the test's own shared objects.
    std::unique_ptr<EllowmarchHubMainView> mainView(EllowmarchHubController& controller)
    {
        return std::make_unique<EllowmarchHubMainView>(controller, modelStatus, scratchpad);
    }

    // Finds the sidebar row of a tab. A missing row throws, which the test framework reports as a
    // failure of the running test, so callers can use the reference without a check.
    static HubSidebarRow& row(const EllowmarchHubMainView& view, EllowmarchHubTab tab)
    {
        for (HubSidebarRow* candidate : view.sidebar().rows()) {
            if (candidate->tab() == tab)
                return *candidate;
        }
        throw std::logic_error("no row");
    }

    ScratchpadController scratchpad;
};

TEST_F(EllowmarchHubControllerTest, TwoShowsMakeOneWindowAndTheSecondOnlyFrontsItOnTheNewTab)
{
    EllowmarchHubController controller;
    int created = 0;
    // Connected before the first show, so the count covers every window the controller makes; it
    // must still be 1 after the second show.
    QObject::connect(&controller, &EllowmarchHubController::hubWindowCreated, [&] { ++created; });
    EXPECT_EQ(controller.hubWindow(), nullptr);
    EXPECT_EQ(controller.selectedTab(), EllowmarchHubTab::history);

    controller.showHub(EllowmarchHubTab::history);
    QMainWindow* window = controller.hubWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Ellowmarch");
    EXPECT_EQ(window->size(), QSize(1100, 700));
    EXPECT_EQ(window->minimumSize(), QSize(960, 600));

    // A geometry that differs from the initial 1100 by 700 and stays above the minimum of 960 by
    // 600. Closing must only hide the window: the same pointer comes back with this position and
    // size, whereas a new window would have the initial ones.
    window->setGeometry(20, 30, 1000, 640);
    window->close();
    controller.showHub(EllowmarchHubTab::settings);
    EXPECT_EQ(controller.hubWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(20, 30, 1000, 640));
    EXPECT_EQ(controller.selectedTab(), EllowmarchHubTab::settings);
    EXPECT_EQ(created, 1);
}

TEST_F(EllowmarchHubControllerTest, SelectingATabReplacesItsViewAndSelectingItAgainStartsAfresh)
{
    EllowmarchHubController controller;
    const auto view = mainView(controller);
    EXPECT_TRUE(row(*view, EllowmarchHubTab::history).isSelected());

    QTest::mouseClick(&row(*view, EllowmarchHubTab::scratchpad), Qt::LeftButton);
    EXPECT_EQ(controller.selectedTab(), EllowmarchHubTab::scratchpad);
    EXPECT_TRUE(row(*view, EllowmarchHubTab::scratchpad).isSelected());
    EXPECT_FALSE(row(*view, EllowmarchHubTab::history).isSelected());
    // A QPointer turns null when its widget is destroyed. Comparing addresses would not do,
    // because a new view could be allocated where the old one was.
    QPointer<QWidget> first = view->tabView();
    ASSERT_TRUE(qobject_cast<ScratchpadView*>(first));

    controller.setSelectedTab(EllowmarchHubTab::customModes);
    // No events are processed since the tab changed, so the old view must be deleted within the
    // call and not on a later pass of the event loop.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(view->findChildren<ScratchpadView*>().size(), 0);
    controller.setSelectedTab(EllowmarchHubTab::scratchpad);
    EXPECT_NE(view->tabView(), nullptr);
    EXPECT_EQ(view->findChildren<ScratchpadView*>().size(), 1);
    // Every tab has its own view, and only one lives at a time.
    const std::pair<EllowmarchHubTab, const char*> views[] = {
        {EllowmarchHubTab::history, "HistoryListView"},
        {EllowmarchHubTab::dictionary, "DictionaryAndSnippetsView"},
        {EllowmarchHubTab::customModes, "CustomModesStudioView"},
        {EllowmarchHubTab::scratchpad, "ScratchpadView"},
        {EllowmarchHubTab::fileTranscriber, "FileTranscriberDropView"},
        {EllowmarchHubTab::settings, "SettingsHubView"},
    };
    for (const auto& [tab, className] : views) {
        controller.setSelectedTab(tab);
        ASSERT_NE(view->tabView(), nullptr) << tab.id().toStdString();
        EXPECT_STREQ(view->tabView()->metaObject()->className(), className);
        // The container's child count has to stay the same on every tab. A previous view left
        // behind would raise it, even if it were hidden.
        EXPECT_EQ(view->tabView()->parentWidget()->children().size(), 2) << tab.id().toStdString();
    }
}

// No sidebar row shows a focus ring unless the user moved there with Tab: not when the window
// opens, and not when the view that had the keyboard goes with its tab.
TEST_F(EllowmarchHubControllerTest, NoControlShowsTheKeyboardUntilTheUserMovesIt)
{
    EllowmarchHubController controller;
    controller.showHub(EllowmarchHubTab::dictionary);
    QMainWindow* window = controller.hubWindow();
    // A widget has the keyboard focus only in an active window, so the check on the field further
    // down depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto rowHasFocus = [&] { return qobject_cast<HubSidebarRow*>(window->focusWidget()) != nullptr; };
    EXPECT_FALSE(rowHasFocus());

    auto* field = controller.hubWindow()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // The focused field goes away with its tab. Qt then tends to pass the focus on to another
    // widget, and a sidebar row is a candidate, which is what the last check rules out.
    controller.setSelectedTab(EllowmarchHubTab::history);
    QApplication::processEvents();
    EXPECT_FALSE(rowHasFocus());
}

TEST_F(EllowmarchHubControllerTest, TheSetupAssistantOfTheSettingsTabOpensTheOnboardingAlsoAfterItWasFinished)
{
    defaults.setBool(SettingsKeys::onboardingCompleted, true);
    // The factory hands back a plain QWidget, so the onboarding window opens without its real
    // content.
    OnboardingController onboarding(
        defaults, [] {}, [](const OnboardingController::FinishAction&) { return new QWidget; });
    OnboardingController::setShared(&onboarding);
    EllowmarchHubController controller;
    // Selected before the view is made, so the view starts on the settings tab and the card can be
    // looked up in it right away.
    controller.setSelectedTab(EllowmarchHubTab::settings);
    const auto view = mainView(controller);
    SymbolButton& button = view->tabView()->findChild<SetupAssistantCard*>()->button();

    QTest::mouseClick(&button, Qt::LeftButton);
    QPointer<OnboardingWindow> window = onboarding.window();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(onboarding.window(), window) << "a second press only fronts the open window";
    // Opening the assistant again leaves the stored completion as it was.
    EXPECT_TRUE(defaults.boolValue(SettingsKeys::onboardingCompleted).value_or(false));
    // The onboarding controller is a local of this test, so the shared pointer has to be cleared
    // before it goes out of scope.
    OnboardingController::setShared(nullptr);
}

TEST_F(EllowmarchHubControllerTest, TheBannerShowsWhileThePermissionIsMissingAndGoesWhenItIsRead)
{
    // Set before the controller is made, which reads the permission at that point and keeps the
    // answer until the notification below makes it read again.
    keyboardAccess.trusted = false;
    EllowmarchHubController controller;
    const auto view = mainView(controller);
    view->resize(1100, 700);
    view->show();
    EXPECT_FALSE(controller.hasAccessibility());
    EXPECT_TRUE(view->permissionBanner().isVisible());
    EXPECT_EQ(view->permissionBanner().geometry().topLeft(), QPoint(16, 16));
    QStringList texts;
    for (const TextLabel* label : view->permissionBanner().findChildren<TextLabel*>())
        texts << label->text();
    // The banner's wording is spread over labels and buttons, so the texts of both kinds are
    // gathered before the search.
    for (const QAbstractButton* button : view->permissionBanner().findChildren<QAbstractButton*>())
        texts << button->text();
    EXPECT_TRUE(texts.contains("Accessibility Permission Required")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Open Settings"));

    keyboardAccess.trusted = true;
    // Granted elsewhere: nothing changes until the permission is read again.
    EXPECT_TRUE(view->permissionBanner().isVisible());
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchPermissionsChanged);
    EXPECT_TRUE(controller.hasAccessibility());
    EXPECT_FALSE(view->permissionBanner().isVisible());
    // Reading the permission, at the start and after the notification, must not prompt the user.
    EXPECT_EQ(keyboardAccess.prompts, 0);
}

TEST_F(EllowmarchHubControllerTest, ABannerTellsWhyTheHistoryCannotBeSavedUntilASaveSucceeds)
{
    EllowmarchHubController controller;
    const auto view = mainView(controller);
    view->resize(1100, 700);
    view->show();
    // The tab's position without a banner is the reference: the banner has to push the tab down
    // while it shows, and the tab has to return to exactly this height afterwards.
    const int tabTop = view->tabView()->mapTo(view.get(), QPoint()).y();
    EXPECT_FALSE(view->historySaveBanner().isVisible());

    saveStatus.saveFailed(StoreSaveStatus::Store::history, "No space left on device");
    // The banner follows the save status through the event loop, so nothing can be checked before
    // the events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->historySaveBanner().isVisible());
    EXPECT_EQ(view->historySaveBanner().geometry().topLeft(), QPoint(16, 16));
    QStringList texts;
    for (const TextLabel* label : view->historySaveBanner().findChildren<TextLabel*>())
        texts << label->text();
    // The two adjacent literals form one string, so the banner has exactly two labels: the title,
    // and the reason it was given followed by what this means for new dictations.
    EXPECT_EQ(texts, QStringList({"History cannot be saved", "No space left on device. Until it can be saved, new "
                                                             "dictations are kept only while Ellowmarch runs."}));
    EXPECT_GT(view->tabView()->mapTo(view.get(), QPoint()).y(), tabTop);

    saveStatus.saveSucceeded(StoreSaveStatus::Store::history);
    QCoreApplication::processEvents();
    // The column is laid out again on the pass after the banner went.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->historySaveBanner().isVisible());
    EXPECT_EQ(view->tabView()->mapTo(view.get(), QPoint()).y(), tabTop);
}

TEST_F(EllowmarchHubControllerTest, TheScratchpadRowShowsTheShortcutWhileItIsOn)
{
    EllowmarchHubController controller;
    const auto view = mainView(controller);
    EXPECT_EQ(row(*view, EllowmarchHubTab::scratchpad).badge(), QString::fromUtf8("⌃⌥S"));
    for (const EllowmarchHubTab& tab : EllowmarchHubTab::allCases()) {
        if (tab != EllowmarchHubTab::scratchpad) {
            EXPECT_TRUE(row(*view, tab).badge().isEmpty());
        }
    }
    // Saving only writes the settings. The row learns of the change through the scheduler, which
    // therefore has to run before the badge is read, here and after the shortcut is turned on
    // again.
    CustomShortcutModel::disabled().save(defaults);
    scheduler.runUntilIdle();
    EXPECT_TRUE(row(*view, EllowmarchHubTab::scratchpad).badge().isEmpty());
    CustomShortcutModel::optionS().save(defaults);
    scheduler.runUntilIdle();
    EXPECT_EQ(row(*view, EllowmarchHubTab::scratchpad).badge(), CustomShortcutModel::optionS().displayString);
}

TEST_F(EllowmarchHubControllerTest, TheFooterFollowsTheModelsReadinessWithoutReopening)
{
    EllowmarchHubController controller;
    const auto view = mainView(controller);
    // The reference stays valid through all the updates below, so the footer has to change in
    // place as the status goes from loading to failed to ready.
    const ModelStatusRow& footer = view->sidebar().modelStatusRow();
    modelStatus.update(InferenceStatus::loading("Loading model..."));
    EXPECT_FALSE(footer.showsReady());
    EXPECT_EQ(footer.label().text(), modelStatus.shortStatusLabel());
    EXPECT_EQ(footer.label().color(), ThemeColor::of(SystemColor::orange));

    EXPECT_FALSE(footer.showsFailure());

    // A failure says why below the label and offers to try again, until the next status.
    modelStatus.update(
        InferenceStatus::error("Loading failed: The model hub could not be reached (Connection refused)."));
    EXPECT_EQ(footer.label().text(), "Error");
    ASSERT_TRUE(footer.showsFailure());
    EXPECT_EQ(footer.reason().text(), "Loading failed: The model hub could not be reached (Connection refused).");
    footer.retryButton().click();
    // The whole list is compared, so one press must reach the engine as exactly one retry and
    // nothing else may have been called before it.
    EXPECT_EQ(speechEngine.calls, QStringList{"retry"});

    modelStatus.update(InferenceStatus::ready("base"));
    EXPECT_TRUE(footer.showsReady());
    EXPECT_FALSE(footer.showsFailure());
    EXPECT_EQ(footer.label().text(), QString::fromUtf8("CPU · 100% Local"));
    EXPECT_EQ(footer.label().color(), ThemeColor::of(EllowmarchTheme::Role::textSecondary));
}

// The sidebar's width comes from its titles; the footer's reason wraps inside it, so the tab
// beside it does not move when the model fails or recovers.
TEST_F(EllowmarchHubControllerTest, TheSidebarKeepsItsWidthWhenTheModelFailsOrRecovers)
{
    EllowmarchHubController controller;
    const auto view = mainView(controller);
    view->resize(1100, 700);
    view->show();
    const HubSidebar& sidebar = view->sidebar();
    // Delivers just the pending layout requests, which is enough for the sidebar to take its final
    // width, and leaves other posted events alone.
    const auto settle = [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return sidebar.width();
    };
    modelStatus.update(InferenceStatus::ready("base"));
    const int ready = settle();
    EXPECT_GE(ready, 210);
    EXPECT_LE(ready, 260);

    modelStatus.update(InferenceStatus::error(
        "Loading failed: The model hub could not be reached (Host huggingface.example not found)."));
    // The long reason must not widen the sidebar. The next checks show where the text goes
    // instead: its right edge stays inside the old width, and it grows in height beyond its
    // minimum.
    EXPECT_EQ(settle(), ready);
    const TextLabel& reason = sidebar.modelStatusRow().reason();
    EXPECT_LE(reason.mapTo(&sidebar, QPoint(reason.width(), 0)).x(), ready);
    EXPECT_GT(reason.height(), reason.minimumSizeHint().height()) << "the reason wraps onto more lines";

    modelStatus.update(InferenceStatus::ready("base"));
    EXPECT_EQ(settle(), ready);
}

} // namespace
