#pragma once

#include "FloatingHUD/HUDRowPart.h"
#include "FloatingHUD/HUDState.h"

#include <vector>

// What the panel draws for a state: one row of parts, left to right and vertically
// centred, usually inside the capsule. Texts are chosen in the interface language when
// the row is made.
struct HUDRow {
    std::vector<HUDRowPart> parts;
    double spacing = 0;
    bool inCapsule = false;
    // The ideal size of the content, the capsule's insets included.
    QSizeF size;

    // Capsule insets: left and right, top and bottom.
    static constexpr double horizontalInset = 14;
    static constexpr double verticalInset = 8;

    static HUDRow make(const HUDState& state, bool quickCopyCopied);

    const HUDRowPart* find(HUDRowPart::Kind kind) const;
    // The parts' texts in order, for reading what the row says.
    QStringList texts() const;
};
