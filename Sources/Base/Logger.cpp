/*
 * Turns a format and its arguments into a finished log entry and hands it to the shared log. The
 * level methods all go through log(), which stamps time, process and category and calls render().
 * Private strings are already masked there, so the entry does not carry their text.
 */
#include "Base/Logger.h"

#include "Base/BuildInfo.h"
#include "Base/UnifiedLog.h"

#include <unistd.h>

Logger::Logger(QString category) : category_(std::move(category)) {}

QString Logger::subsystem()
{
    return QString::fromUtf8(BuildInfo::bundleIdentifier);
}

QString Logger::render(const QString& format, std::initializer_list<LogArgument> arguments)
{
    QString result;
    // Copied because an initializer_list cannot be indexed.
    const std::vector<LogArgument> values(arguments);
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1].isDigit()) {
            int index = 0;
            int next = i + 1;
            // Takes all digits that follow, so "%12" means argument 12, not argument 1 followed by
            // "2".
            while (next < format.size() && format[next].isDigit())
                index = index * 10 + format[next++].digitValue();
            if (index >= 1 && index <= static_cast<int>(values.size())) {
                // The inserted text is not scanned again, so a "%2" inside an argument stays as it
                // is.
                result += values[static_cast<size_t>(index - 1)].stored();
                i = next - 1;
                continue;
            }
        }
        // A placeholder without an argument lands here too: its "%" is copied, and its digits
        // follow in the next rounds.
        result += format[i];
    }
    return result;
}

void Logger::log(LogLevel level, const QString& format, std::initializer_list<LogArgument> arguments) const
{
    LogEntry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.level = level;
    entry.subsystem = subsystem();
    entry.category = category_;
    entry.processId = static_cast<qint64>(::getpid());
    entry.message = render(format, arguments);
    UnifiedLog::shared().write(entry);
}

void Logger::debug(const QString& format, std::initializer_list<LogArgument> arguments) const
{
    log(LogLevel::debug, format, arguments);
}

void Logger::info(const QString& format, std::initializer_list<LogArgument> arguments) const
{
    log(LogLevel::info, format, arguments);
}

void Logger::error(const QString& format, std::initializer_list<LogArgument> arguments) const
{
    log(LogLevel::error, format, arguments);
}

void Logger::fault(const QString& format, std::initializer_list<LogArgument> arguments) const
{
    log(LogLevel::fault, format, arguments);
}
