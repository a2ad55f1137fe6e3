#pragma once

#include "Base/LogEntry.h"
#include "Base/LogQuery.h"

#include <optional>
#include <vector>

// Where log entries go and where they are read back from. Thread-safe.
class UnifiedLog {
public:
    virtual ~UnifiedLog() = default;
    virtual void write(const LogEntry& entry) = 0;
    // The entries the query accepts, oldest first; none when the log could not be read.
    virtual std::optional<std::vector<LogEntry>> read(const LogQuery& query) const = 0;

    // The store every Logger writes to.
    static UnifiedLog& shared();
    static void setShared(UnifiedLog* store);
};
