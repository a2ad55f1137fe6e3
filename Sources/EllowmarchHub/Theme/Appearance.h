#pragma once

#include "Platform/DesktopAppearance.h"

// The two looks of the program's windows. A desktop without a stated preference gets the
// light one.
enum class Appearance { light, dark };

inline Appearance appearanceFor(DesktopAppearance::ColorScheme scheme)
{
    return scheme == DesktopAppearance::ColorScheme::dark ? Appearance::dark : Appearance::light;
}
