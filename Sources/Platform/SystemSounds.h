#pragma once

#include "Platform/SystemSound.h"

#include <QString>
#include <memory>

// The short feedback sounds the system knows by name ("Pop", "Tink"). Main thread.
class SystemSounds {
public:
    virtual ~SystemSounds() = default;

    // None when the system has no sound of that name.
    virtual std::unique_ptr<SystemSound> named(const QString& name) = 0;

    static SystemSounds& shared();
    static void setShared(SystemSounds* sounds);
};
