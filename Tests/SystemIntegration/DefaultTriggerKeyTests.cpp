/*
 * Checks which trigger key applies while none is stored, and that a stored one takes precedence.
 * The default depends on whether Fn fires and whether the layout uses right Option as AltGr. A
 * DefaultTriggerKey follows the layout passed to it and signals when its key changes.
 */
#include "Base/UserDefaults.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(DefaultTriggerKeyTest, FnWhereItFiresElseRightOptionUnlessItIsTheLayoutsAltGr)
{
    struct Case {
        bool functionKeyFires;
        bool rightOptionIsAltGr;
        TriggerKey expected;
    };
    // AltGr matters only where Fn does not fire: the first two cases give fnKey either way, the
    // last two differ.
    for (const Case& c : {Case{true, false, TriggerKey::fnKey}, Case{true, true, TriggerKey::fnKey},
                          Case{false, false, TriggerKey::rightOption}, Case{false, true, TriggerKey::rightCommand}}) {
        FakeKeyboardLayout layout;
        layout.rightOptionIsAltGr = c.rightOptionIsAltGr;
        EXPECT_EQ(DefaultTriggerKey(c.functionKeyFires, layout).key(), c.expected)
            << c.functionKeyFires << c.rightOptionIsAltGr;
        EXPECT_EQ(DefaultTriggerKey::choose(c.functionKeyFires, c.rightOptionIsAltGr), c.expected);
    }
}

TEST(DefaultTriggerKeyTest, FollowsTheLayoutAndGivesWayToAStoredKeyWithoutWritingOne)
{
    FakeKeyboardLayout layout;
    UserDefaults defaults;
    DefaultTriggerKey defaultKey(false, layout);
    QSignalSpy changes(&defaultKey, &DefaultTriggerKey::changed);
    EXPECT_EQ(defaultKey.inForce(defaults), TriggerKey::rightOption);
    EXPECT_EQ(defaultKey.selectedRawValue(defaults), "rightOption");

    // The first switch moves the key from rightOption to rightCommand. The second reports AltGr
    // again, so the key stays and no second signal follows.
    layout.switchLayout(true);
    layout.switchLayout(true);
    EXPECT_EQ(changes.count(), 1) << "a change that keeps the key is none";
    EXPECT_EQ(defaultKey.inForce(defaults), TriggerKey::rightCommand);
    EXPECT_FALSE(defaults.contains(SettingsKeys::triggerKey));

    // A stored text is read leniently by the key watch, but compared as it stands by pickers.
    defaults.setString(SettingsKeys::triggerKey, "Right OPTION");
    EXPECT_EQ(defaultKey.inForce(defaults), TriggerKey::rightOption);
    EXPECT_EQ(defaultKey.selectedRawValue(defaults), "Right OPTION");
}

} // namespace
