#pragma once

#include <QFont>

// Fonts of the program's windows. Sizes are logical pixels (the designs' points), never
// typographic points, so a 13 is 13 pixels tall at every screen resolution.
namespace HubFont {

enum class Design {
    standard,
    rounded, // the same family: the desktop has no rounded companion to its sans-serif
    monospaced,
};

// The desktop's sans-serif (or monospaced) family at a size and weight.
QFont system(double pixelSize, QFont::Weight weight = QFont::Normal, Design design = Design::standard);

// The named text styles of the designs; a view may make them bold.
QFont title2();      // 17
QFont title3();      // 15
QFont headline();    // 13 semibold
QFont body();        // 13
QFont callout();     // 12
QFont subheadline(); // 11
QFont caption();     // 10

} // namespace HubFont
