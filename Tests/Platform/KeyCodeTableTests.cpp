/*
 * Checks the translation between Mac and X11 key codes in both directions, and the modifier flags
 * kept from key presses and releases. X keys without a Mac code of their own are mapped to
 * extendedBase plus their X code, which lets every X key make the round trip.
 */
#include "Platform/EventFlags.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/ModifierKeyState.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
    quint32 mac;
    quint8 x;
};

TEST(KeyCodeTable, TranslatesByPhysicalKeyWithTheModifierRule)
{
    const std::vector<Pair> pairs = {
        {1, 39},    // S
        {9, 55},    // V, not X11's 9 (Escape)
        {53, 9},    // Escape
        {61, 108},  // right Option = right Alt
        {54, 105},  // right Command = right Ctrl
        {55, 37},   // Command = left Ctrl
        {59, 133},  // Control = left Super
        {105, 191}, // F13, not X11's 105 (right Ctrl)
        {64, 195},  // F17, not X11's 64 (left Alt)
        {122, 67},  // F1
        {76, 104},  // keypad Enter
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.mac);
        EXPECT_EQ(KeyCodeTable::toX(MacKeyCode(pair.mac)), XKeyCode(pair.x));
        EXPECT_EQ(KeyCodeTable::toMac(XKeyCode(pair.x)), MacKeyCode(pair.mac));
    }
}

TEST(KeyCodeTable, EveryXKeyRoundTripsAndFnHasNoXKey)
{
    // X11 key codes run from 8 to 255.
    for (int x = 8; x < 256; ++x) {
        const MacKeyCode mac = KeyCodeTable::toMac(XKeyCode(static_cast<quint8>(x)));
        EXPECT_EQ(KeyCodeTable::toX(mac), XKeyCode(static_cast<quint8>(x))) << x;
    }
    EXPECT_EQ(KeyCodeTable::toMac(XKeyCode(107)), MacKeyCode(KeyCodeTable::extendedBase + 107)) << "Print";
    EXPECT_FALSE(KeyCodeTable::toX(MacKeyCode(63))) << "Fn";
    // X key 55 already has Mac code 9, so a second code for it is refused and the mapping stays
    // one to one.
    EXPECT_FALSE(KeyCodeTable::toX(MacKeyCode(KeyCodeTable::extendedBase + 55))) << "V has its own code";
    // 300 does not fit into the 8 bits of an X code; cut down, it would pass for key 44.
    EXPECT_FALSE(KeyCodeTable::toX(MacKeyCode(KeyCodeTable::extendedBase + 300)));
}

TEST(ModifierKeyState, FlagsTellLeftFromRightAndIgnoreOtherKeys)
{
    ModifierKeyState state;
    EXPECT_TRUE(state.update(MacKeyCode(58), true));
    EXPECT_TRUE(state.update(MacKeyCode(61), true));
    EXPECT_FALSE(state.update(MacKeyCode(1), true));
    EXPECT_EQ(state.flags(), EventFlags::leftOption | EventFlags::rightOption | EventFlags::option);
    // The right Option key is still down, so the general option flag has to survive this release.
    state.update(MacKeyCode(58), false);
    state.update(MacKeyCode(62), true);
    EXPECT_EQ(state.flags(),
              EventFlags::rightOption | EventFlags::option | EventFlags::rightControl | EventFlags::control);
}

} // namespace
