#pragma once

#include "Platform/SystemSounds.h"

// The program's own short sounds, WAV files built into it under :/Sounds/<name>.wav, played
// through the desktop's sound server.
class QtSystemSounds : public SystemSounds {
public:
    std::unique_ptr<SystemSound> named(const QString& name) override;
};
