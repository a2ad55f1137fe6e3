#pragma once

#include "Base/UnifiedLog.h"

#include <QMutex>

// The program's own log: one JSON object per line, rotated to "<file>.1" past a size
// limit, and mirrored to the systemd journal. The journal drops entries silently when no
// journald runs, so the file is what the log is read back from.
class LogFileStore : public UnifiedLog {
public:
    explicit LogFileStore(QString path, qint64 rotateAtBytes = 2 * 1024 * 1024, bool mirrorToJournal = true);

    static QString defaultPath();

    void write(const LogEntry& entry) override;
    // A log never written is empty; a file that exists but cannot be read fails the read.
    std::optional<std::vector<LogEntry>> read(const LogQuery& query) const override;

private:
    void rotateIfNeeded();
    bool readFile(const QString& path, const LogQuery& query, std::vector<LogEntry>& into) const;

    QString path_;
    qint64 rotateAtBytes_;
    bool mirrorToJournal_;
    mutable QMutex mutex_;
};
