#include "EllowmarchApp/CrashReport.h"

#include "Base/FileLocations.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

namespace {

QString demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

QStringList currentCallStack()
{
    void* frames[128];
    const int count = backtrace(frames, 128);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QString::fromUtf8(symbols.get()[i]);
    return lines;
}

QString& handlerPath()
{
    static QString path;
    return path;
}

std::terminate_handler previousHandler = nullptr;

[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr exception = std::current_exception())
        CrashReport::write(CrashReport::describe(exception), handlerPath());
    if (previousHandler)
        previousHandler();
    std::abort();
}

} // namespace

namespace CrashReport {

QString defaultPath()
{
    return FileLocations::appFolder(FileLocations::state()) + QStringLiteral("/Ellowmarch_crash.log");
}

QString text(const Exception& exception, const QDateTime& date)
{
    return QStringLiteral("================ ELLOWMARCH CRASH REPORT ================\nDatum: ")
           + date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
           + QStringLiteral("\nException: ") + exception.name + QStringLiteral("\nGrund: ")
           + exception.reason.value_or(QStringLiteral("Kein Grund angegeben")) + QStringLiteral("\nStack Trace:\n")
           + exception.callStack.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString(56, QLatin1Char('='));
}

Exception describe(const std::exception_ptr& exception)
{
    Exception description;
    // Inside a handler the exception being handled is the rethrown one, whose type the
    // runtime knows however it was thrown.
    const auto nameOfCurrent = [] {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangled(type->name()) : QStringLiteral("unknown");
    };
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        description.name = nameOfCurrent();
        if (*error.what())
            description.reason = QString::fromUtf8(error.what());
    } catch (...) {
        description.name = nameOfCurrent();
    }
    description.callStack = currentCallStack();
    return description;
}

void write(const Exception& exception, const QString& path)
{
    const QByteArray report = text(exception, QDateTime::currentDateTimeUtc()).toUtf8();
    std::fputs(report.constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    FileLocations::writePrivateFile(path, report);
}

void installHandler(const QString& path)
{
    handlerPath() = path;
    const std::terminate_handler previous = std::set_terminate(onTerminate);
    if (previous != onTerminate)
        previousHandler = previous;
}

} // namespace CrashReport
