/*
 * Translates key codes in both directions from one list of pairs, expanded on first use into two
 * arrays indexed by code. Keys outside the list travel as extendedBase plus their X keycode, and
 * toX() takes that offset off again.
 */
#include "Platform/KeyCodeTable.h"

#include <array>
#include <utility>

namespace {

// (model code, X keycode) for every key both spaces know.
// clang-format off
constexpr std::pair<quint16, quint8> pairs[] = {
    // letters
    {0, 38}, {1, 39}, {2, 40}, {3, 41}, {4, 43}, {5, 42}, {6, 52}, {7, 53}, {8, 54}, {9, 55},
    {11, 56}, {12, 24}, {13, 25}, {14, 26}, {15, 27}, {16, 29}, {17, 28}, {31, 32}, {32, 30},
    {34, 31}, {35, 33}, {37, 46}, {38, 44}, {40, 45}, {45, 57}, {46, 58},
    // digits and punctuation
    {18, 10}, {19, 11}, {20, 12}, {21, 13}, {23, 14}, {22, 15}, {26, 16}, {28, 17}, {25, 18},
    {29, 19}, {27, 20}, {24, 21}, {33, 34}, {30, 35}, {41, 47}, {39, 48}, {50, 49}, {42, 51},
    {43, 59}, {47, 60}, {44, 61}, {10, 94},
    // editing and navigation
    {36, 36}, {48, 23}, {49, 65}, {51, 22}, {53, 9}, {117, 119}, {114, 118}, {115, 110},
    {119, 115}, {116, 112}, {121, 117}, {123, 113}, {124, 114}, {125, 116}, {126, 111},
    {110, 135},
    // modifiers: Command = Ctrl, Option = Alt, Control = Super
    {55, 37}, {54, 105}, {58, 64}, {61, 108}, {59, 133}, {62, 134}, {56, 50}, {60, 62},
    {57, 66},
    // function keys
    {122, 67}, {120, 68}, {99, 69}, {118, 70}, {96, 71}, {97, 72}, {98, 73}, {100, 74},
    {101, 75}, {109, 76}, {103, 95}, {111, 96}, {105, 191}, {107, 192}, {113, 193},
    {106, 194}, {64, 195}, {79, 196}, {80, 197}, {90, 198},
    // keypad
    {65, 91}, {67, 63}, {69, 86}, {75, 106}, {76, 104}, {78, 82}, {81, 125}, {82, 90},
    {83, 87}, {84, 88}, {85, 89}, {86, 83}, {87, 84}, {88, 85}, {89, 79}, {91, 80}, {92, 81},
    // volume, Japanese keys
    {72, 123}, {73, 122}, {74, 121}, {93, 132}, {94, 97},
};
// clang-format on

struct Tables {
    // Optional entries tell "no counterpart" from model code 0, which is a real key (X keycode
    // 38).
    std::array<std::optional<quint8>, KeyCodeTable::extendedBase> toX{};
    std::array<std::optional<quint16>, 256> toMac{};

    Tables()
    {
        // The pair {13, 25} sets toX[13] to 25 and toMac[25] to 13. Model codes in the list must
        // stay below extendedBase to fit the array, and a repeated code would overwrite the
        // earlier entry.
        for (const auto& [mac, x] : pairs) {
            toX[mac] = x;
            toMac[x] = mac;
        }
    }
};

const Tables& tables()
{
    static const Tables built;
    return built;
}

} // namespace

std::optional<XKeyCode> KeyCodeTable::toX(MacKeyCode code)
{
    if (code.value >= extendedBase) {
        const quint32 x = code.value - extendedBase;
        // X keycodes run from 8 to 255. One that has a model code is refused in extended form, so
        // a key has a single valid code: 0x100 + 107 gives 107, but 0x100 + 38 gives nothing.
        if (x < 8 || x > 255 || tables().toMac[x])
            return std::nullopt;
        return XKeyCode(static_cast<quint8>(x));
    }
    if (const auto x = tables().toX[code.value])
        return XKeyCode(*x);
    return std::nullopt;
}

MacKeyCode KeyCodeTable::toMac(XKeyCode code)
{
    if (const auto mac = tables().toMac[code.value])
        return MacKeyCode(*mac);
    // Cannot collide with a listed key, whose model codes all lie below extendedBase.
    return MacKeyCode(extendedBase + code.value);
}
