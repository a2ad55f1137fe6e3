#pragma once

#include "Base/UnifiedLog.h"

#include <QMutex>

// Keeps entries in memory; installs itself as the shared store for its lifetime.
class InMemoryLogStore : public UnifiedLog {
public:
    InMemoryLogStore();
    ~InMemoryLogStore() override;

    void write(const LogEntry& entry) override;
    std::vector<LogEntry> read(const LogQuery& query) const override;
    std::vector<LogEntry> entries() const;
    // Messages of one category, in order.
    QStringList messages(const QString& category = {}) const;

private:
    mutable QMutex mutex_;
    std::vector<LogEntry> entries_;
};
