#pragma once

#include "Base/UnifiedLog.h"

#include <QMutex>

#include <atomic>

// Keeps entries in memory; installs itself as the shared store for its lifetime.
class InMemoryLogStore : public UnifiedLog {
public:
    InMemoryLogStore();
    ~InMemoryLogStore() override;

    void write(const LogEntry& entry) override;
    // None while the test made the log unreadable.
    std::optional<std::vector<LogEntry>> read(const LogQuery& query) const override;
    std::vector<LogEntry> entries() const;
    void setUnreadable(bool unreadable) { unreadable_ = unreadable; }
    // Messages of one category, in order.
    QStringList messages(const QString& category = {}) const;

private:
    mutable QMutex mutex_;
    std::vector<LogEntry> entries_;
    std::atomic<bool> unreadable_{false};
};
