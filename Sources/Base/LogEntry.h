#pragma once

#include <QDateTime>
#include <QString>

enum class LogLevel { debug, info, error, fault };

QString logLevelName(LogLevel level);
LogLevel logLevelFromName(const QString& name);

struct LogEntry {
    QDateTime time;
    LogLevel level = LogLevel::info;
    QString subsystem;
    QString category;
    qint64 processId = 0;
    // As stored: dynamic strings not marked public read "<private>".
    QString message;
};
