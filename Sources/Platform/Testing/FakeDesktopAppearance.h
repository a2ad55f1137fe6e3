#pragma once

#include "Platform/DesktopAppearance.h"

// The scheme the test sets; a change is announced like the desktop's. Installs itself as the
// shared appearance for its lifetime.
class FakeDesktopAppearance : public DesktopAppearance {
public:
    explicit FakeDesktopAppearance(ColorScheme scheme = ColorScheme::light);
    ~FakeDesktopAppearance() override;

    ColorScheme colorScheme() const override { return scheme_; }
    // Emits colorSchemeChanged when the scheme differs from the one before.
    void setColorScheme(ColorScheme scheme);

private:
    ColorScheme scheme_;
};
