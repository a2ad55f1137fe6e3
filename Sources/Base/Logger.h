#pragma once

#include "Base/LogArgument.h"
#include "Base/LogEntry.h"

#include <initializer_list>

// A logger for one category of the program's subsystem (its bundle identifier).
// Messages use %1, %2... placeholders: logger.error("Load failed: %1", error.message).
class Logger {
public:
    explicit Logger(QString category);

    void debug(const QString& format, std::initializer_list<LogArgument> arguments = {}) const;
    void info(const QString& format, std::initializer_list<LogArgument> arguments = {}) const;
    void error(const QString& format, std::initializer_list<LogArgument> arguments = {}) const;
    void fault(const QString& format, std::initializer_list<LogArgument> arguments = {}) const;

    static QString subsystem();
    // The message as stored, placeholders replaced by the arguments' stored forms.
    static QString render(const QString& format, std::initializer_list<LogArgument> arguments);

private:
    void log(LogLevel level, const QString& format, std::initializer_list<LogArgument> arguments) const;
    QString category_;
};
