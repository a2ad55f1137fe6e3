#pragma once

#include "Platform/Pasteboard.h"

#include <vector>

// A copy of every readable item of a pasteboard, in its order, with all its bytes.
struct PasteboardSnapshot {
    std::vector<Pasteboard::Item> items;
};
