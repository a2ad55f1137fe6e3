/*
 * Converts log levels to names and back, with logLevelName as the one table for both directions.
 */
#include "Base/LogEntry.h"

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QStringLiteral("debug");
    case LogLevel::info: return QStringLiteral("info");
    case LogLevel::error: return QStringLiteral("error");
    case LogLevel::fault: return QStringLiteral("fault");
    }
    return QStringLiteral("info");
}

LogLevel logLevelFromName(const QString& name)
{
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::error, LogLevel::fault}) {
        if (logLevelName(level) == name)
            return level;
    }
    // Unknown names, including other letter case such as "Error", read as info.
    return LogLevel::info;
}
