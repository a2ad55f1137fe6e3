#pragma once

// An element of another application's user interface, as the accessibility layer hands
// it out. Opaque: only the Accessibility that made it can read it.
class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;
};
