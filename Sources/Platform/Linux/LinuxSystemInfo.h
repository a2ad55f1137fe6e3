#pragma once

#include "Platform/SystemInfo.h"

// Reads the machine from the kernel's files: the DMI product name and the processor's model
// name below `root` (the file system root, or a copy of its files in tests).
class LinuxSystemInfo final : public SystemInfo {
public:
    explicit LinuxSystemInfo(QString root = QStringLiteral("/"));

    QString operatingSystemVersion() override;
    std::optional<QString> hardwareModel() override;
    std::optional<QString> processorName() override;
    quint64 physicalMemoryBytes() override;

private:
    QString root_;
};
