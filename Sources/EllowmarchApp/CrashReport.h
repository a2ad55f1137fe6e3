#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// The report the program leaves behind when an exception ends it: a plain UTF-8 file that
// replaces the one before, also written to standard error.
namespace CrashReport {

struct Exception {
    // The exception's type, e.g. "std::runtime_error".
    QString name;
    // What it says of itself; none when it says nothing.
    std::optional<QString> reason;
    // The call stack's frames, innermost first.
    QStringList callStack;
};

// <state folder>/Ellowmarch/Ellowmarch_crash.log
QString defaultPath();

// The report's text for an exception at a time (shown in UTC); not localised.
QString text(const Exception& exception, const QDateTime& date);

// The exception, with the call stack of the calling thread.
Exception describe(const std::exception_ptr& exception);

// Writes the report to standard error and then to the file; a failed file write is ignored.
void write(const Exception& exception, const QString& path);

// From now on an exception that nothing catches writes the report to path before the
// process ends as it would have without it.
void installHandler(const QString& path = defaultPath());

} // namespace CrashReport
