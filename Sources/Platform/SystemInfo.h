#pragma once

#include <QString>

#include <optional>

// What a support report tells about the machine. Any thread.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    // The distribution's name and version and the kernel's release.
    virtual QString operatingSystemVersion() = 0;
    // The maker's product name of the computer; none when the firmware gives none.
    virtual std::optional<QString> hardwareModel() = 0;
    virtual std::optional<QString> processorName() = 0;
    virtual quint64 physicalMemoryBytes() = 0;

    static SystemInfo& shared();
    static void setShared(SystemInfo* info);
};
