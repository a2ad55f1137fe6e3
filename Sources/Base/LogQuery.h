#pragma once

#include "Base/LogEntry.h"

#include <QSet>
#include <optional>

// Which stored entries to read back, newest last; at most `limit` of the newest.
struct LogQuery {
    QString subsystem;
    std::optional<qint64> processId;
    QSet<LogLevel> levels;
    QDateTime since;
    int limit = 100;

    bool accepts(const LogEntry& entry) const;
};
