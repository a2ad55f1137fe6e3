/*
 * Checks the crash report at three levels: its text for a given exception and date, the
 * description made from an exception pointer, and the file a dying process leaves behind. The last
 * part runs the crash in a forked child and reads the file afterwards in the parent.
 */
#include "EllowmarchApp/CrashReport.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <stdexcept>
#include <thread>

namespace {

// A file that cannot be opened gives an empty string, so a missing report fails the text checks.
QString contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(CrashReport, TheReportHasItsExactFormWithTheDateInUtc)
{
    // The time zone is one hour ahead of UTC, so 23:05:09 must appear as 22:05:09.
    const QDateTime date(QDate(2026, 3, 4), QTime(23, 5, 9), QTimeZone(3600));
    const CrashReport::Exception exception{"std::out_of_range", "vector::at", {"0 frame one", "1 frame two"}};
    EXPECT_EQ(CrashReport::text(exception, date), "================ ELLOWMARCH CRASH REPORT ================\n"
                                                  "Datum: 2026-03-04 22:05:09 +0000\n"
                                                  "Exception: std::out_of_range\n"
                                                  "Grund: vector::at\n"
                                                  "Stack Trace:\n"
                                                  "0 frame one\n"
                                                  "1 frame two\n"
                                                      + QString(56, '='));

    // Without a reason the fixed German phrase stands in, and an empty stack leaves one blank line
    // before the closing rule.
    const CrashReport::Exception silent{"int", std::nullopt, {}};
    EXPECT_TRUE(CrashReport::text(silent, date).contains("\nGrund: Kein Grund angegeben\nStack Trace:\n\n====="));
}

TEST(CrashReport, DescribesStandardAndOtherExceptions)
{
    const auto standard = CrashReport::describe(std::make_exception_ptr(std::invalid_argument("bad value")));
    EXPECT_EQ(standard.name, "std::invalid_argument");
    EXPECT_EQ(standard.reason, "bad value");
    EXPECT_FALSE(standard.callStack.isEmpty());

    // A thrown int has a type name but no message, so the reason stays unset instead of becoming
    // an empty text.
    const auto other = CrashReport::describe(std::make_exception_ptr(42));
    EXPECT_EQ(other.name, "int");
    EXPECT_EQ(other.reason, std::nullopt);
}

// An exception that nothing catches (one that leaves a thread's function) ends the process as before, leaving the report behind;
// a second crash replaces the first report.
TEST(CrashReportDeathTest, AnUncaughtExceptionLeavesTheReportAndStillEndsTheProcess)
{
    // The child process is forked, so it writes where this one reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir folder;
    const QString path = folder.filePath("state/Ellowmarch/Ellowmarch_crash.log");

    // The throw sits on a thread of its own, because googletest would catch an exception leaving
    // the statement itself. The pattern is matched against the child's error output, so the report
    // must go there as well as into the file.
    EXPECT_DEATH(
        {
            CrashReport::installHandler(path);
            std::thread([] { throw std::runtime_error("first"); }).join();
        },
        "ELLOWMARCH CRASH REPORT");
    EXPECT_TRUE(contents(path).contains("\nException: std::runtime_error\nGrund: first\nStack Trace:\n"));

    EXPECT_DEATH(
        {
            CrashReport::installHandler(path);
            std::thread([] { throw 7; }).join();
        },
        "Kein Grund angegeben");
    const QString report = contents(path);
    EXPECT_TRUE(report.startsWith("================ ELLOWMARCH CRASH REPORT ================\nDatum: "));
    EXPECT_TRUE(report.contains("\nException: int\nGrund: Kein Grund angegeben\n"));
    EXPECT_FALSE(report.contains("first"));
    EXPECT_TRUE(report.endsWith("\n" + QString(56, '=')));
    // The mask covers the group and other bits of Qt's permission flags, so just the owner may
    // have access.
    EXPECT_EQ(QFile(path).permissions() & 0x0077, 0);
}

} // namespace
