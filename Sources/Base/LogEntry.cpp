#include "Base/LogEntry.h"

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("debug");
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Error:
        return QStringLiteral("error");
    case LogLevel::Fault:
        return QStringLiteral("fault");
    }
    return QStringLiteral("info");
}

LogLevel logLevelFromName(const QString& name)
{
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Error, LogLevel::Fault}) {
        if (logLevelName(level) == name)
            return level;
    }
    return LogLevel::Info;
}
