#pragma once

#include "Platform/SystemSettings.h"

// The settings program of the desktop that is installed: GNOME's or KDE's page, else the
// PulseAudio volume control for the microphone. Started with a fixed list of arguments,
// never through a shell. A page that no installed program has cannot be opened.
class DesktopSystemSettings final : public SystemSettings {
public:
    bool open(SystemSettingsPane pane) override;
};
