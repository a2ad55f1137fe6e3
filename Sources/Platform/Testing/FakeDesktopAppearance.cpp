/*
 * Holds a settable colour scheme as the shared appearance and signals its changes.
 */
#include "Platform/Testing/FakeDesktopAppearance.h"

FakeDesktopAppearance::FakeDesktopAppearance(ColorScheme scheme) : scheme_(scheme)
{
    DesktopAppearance::setShared(this);
}

FakeDesktopAppearance::~FakeDesktopAppearance()
{
    DesktopAppearance::setShared(nullptr);
}

void FakeDesktopAppearance::setColorScheme(ColorScheme scheme)
{
    if (scheme == scheme_)
        return;
    // Stored before the signal, so a slot that reads colorScheme() sees the new value.
    scheme_ = scheme;
    emit colorSchemeChanged();
}
