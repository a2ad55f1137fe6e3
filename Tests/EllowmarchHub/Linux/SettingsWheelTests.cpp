/*
 * Turns a real mouse wheel over the language picker of the settings page, first without and then
 * with keyboard focus on the picker. The vertical scroll bar and the picker's index show who took
 * the wheel: in each phase one has to change and the other has to stay.
 */
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Kit/WheelGuard.h"
#include "EllowmarchHub/Settings/SettingsHubView.h"
#include "EllowmarchHub/Settings/ShortcutsLanguageCard.h"
#include "Support/Linux/XTestInjector.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

namespace {

// The settings page on an X server of its own, turned with the mouse wheel through XTest, as
// the program runs it: with the wheel kept for scrolling.
class SettingsWheelTest : public HubTestEnvironment {
protected:
    SettingsWheelTest() { WheelGuard::install(); }
};

TEST_F(SettingsWheelTest, TheWheelOverTheLanguagePickerScrollsThePageUntilThePickerHasTheFocus)
{
    SettingsHubView page;
    // The page must be taller than this size, or the bar could not leave 0.
    page.resize(760, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QComboBox& picker = page.findChild<ShortcutsLanguageCard*>()->languagePicker();
    const QScrollBar& bar = *page.verticalScrollBar();
    const int language = picker.currentIndex();
    XTestInjector mouse;
    ASSERT_TRUE(mouse.isConnected());

    mouse.movePointer(picker.mapToGlobal(picker.rect().center()));
    mouse.turnWheel(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() > 0; })) << "the page did not scroll";
    EXPECT_EQ(picker.currentIndex(), language);
    EXPECT_FALSE(picker.hasFocus());

    picker.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(picker.hasFocus());
    // The page has scrolled since the first move, so the picker is now elsewhere on the screen.
    mouse.movePointer(picker.mapToGlobal(picker.rect().center()));
    // Read after the focus change, so that any scrolling it caused is not blamed on the wheel.
    const int scrolled = bar.value();
    mouse.turnWheel(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.currentIndex() != language; }))
        << "the focused picker kept its value";
    EXPECT_EQ(bar.value(), scrolled);
}

} // namespace
