/*
 * Prefixes each message and hands it to the sink, or prints it when none is set. One mutex guards
 * the sink, the override and the printing, so lines from several threads do not mix.
 */
#include "Base/Trace.h"

#include <QMutex>
#include <cstdio>
#include <unistd.h>

namespace {
QMutex traceMutex;
std::function<void(const QString&)> traceSink;
std::optional<bool> sensitiveOverride;

void emitLine(const QString& message)
{
    const QString text = QStringLiteral("[Ellowmarch] ") + message;
    QMutexLocker lock(&traceMutex);
    if (traceSink) {
        // Runs with the mutex held, so a sink must not call back into Trace.
        traceSink(text);
        return;
    }
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

void Trace::line(const QString& message)
{
    emitLine(message);
}

void Trace::sensitive(const QString& message)
{
    if (sensitiveAllowed())
        emitLine(message);
}

bool Trace::sensitiveAllowed()
{
    {
        QMutexLocker lock(&traceMutex);
        // The override wins over both the terminal and the environment variable.
        if (sensitiveOverride)
            return *sensitiveOverride;
    }
    return ::isatty(STDOUT_FILENO) == 1 || qEnvironmentVariable("ELLOWMARCH_TRACE") == u"1";
}

void Trace::setSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&traceMutex);
    traceSink = std::move(sink);
}

void Trace::setSensitiveAllowedOverride(std::optional<bool> allowed)
{
    QMutexLocker lock(&traceMutex);
    sensitiveOverride = allowed;
}
