/*
 * Answers the system queries from plain members that start out as a complete Linux laptop, so a
 * test sets just the values it cares about.
 */
#pragma once

#include "Platform/SystemInfo.h"

// A machine the test describes. Installs itself as the shared system information for its
// lifetime.
class FakeSystemInfo final : public SystemInfo {
public:
    FakeSystemInfo();
    ~FakeSystemInfo() override;

    QString operatingSystemVersion() override { return operatingSystem_; }
    std::optional<QString> hardwareModel() override { return model_; }
    std::optional<QString> processorName() override { return processor_; }
    quint64 physicalMemoryBytes() override { return memoryBytes_; }

    // None makes hardwareModel() answer none, which lets a test cover a machine without a known
    // model.
    void setHardwareModel(std::optional<QString> model) { model_ = std::move(model); }
    void setProcessorName(std::optional<QString> processor) { processor_ = std::move(processor); }
    void setPhysicalMemoryBytes(quint64 bytes) { memoryBytes_ = bytes; }

private:
    QString operatingSystem_ = QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
    std::optional<QString> model_ = QStringLiteral("ThinkPad X1 Carbon Gen 11");
    std::optional<QString> processor_ = QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U");
    // 16 shifted left by 30 bits is 17,179,869,184 bytes, or 16 GiB; the ULL suffix keeps the
    // shift in 64 bits, as the result does not fit in 32.
    quint64 memoryBytes_ = 16ULL << 30;
};
