/*
 * Checks what logging and tracing let through: unmarked strings are masked in log messages, and
 * sensitive trace lines are dropped unless they are allowed.
 */
#include "Base/Logger.h"
#include "Base/Trace.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(Logging, DynamicStringsArePrivateUnlessMarkedPublic)
{
    InMemoryLogStore store;
    Logger log("GlobalHotKey");
    // The number, the bool and the double print as they are, the plain QString turns into
    // <private>, and the marked one stays readable. The last percent sign has no number after it
    // and is kept.
    log.error("Registration failed: OSStatus %1 for %2 (%3, %4) %5%",
              {-9878, QString("Safari"), true, 0.5, LogArgument::visible("public")});
    ASSERT_EQ(store.entries().size(), 1u);
    const LogEntry entry = store.entries().front();
    EXPECT_EQ(entry.message, "Registration failed: OSStatus -9878 for <private> (true, 0.5) public%");
    EXPECT_EQ(entry.level, LogLevel::error);
    EXPECT_EQ(entry.category, "GlobalHotKey");
    EXPECT_EQ(entry.subsystem, Logger::subsystem());
    EXPECT_EQ(entry.processId, ::getpid());
}

TEST(Logging, SensitiveTraceLinesFollowThePrivacyRule)
{
    QStringList lines;
    Trace::setSink([&](const QString& line) { lines << line; });
    Trace::setSensitiveAllowedOverride(false);
    Trace::line("Recording started");
    Trace::sensitive("Transcript: hello");
    Trace::setSensitiveAllowedOverride(true);
    Trace::sensitive("Transcript: again");
    // Override and sink outlive the test, and the sink refers to a local list, so both must be
    // reset here.
    Trace::setSensitiveAllowedOverride(std::nullopt);
    Trace::setSink(nullptr);
    EXPECT_EQ(lines, QStringList({"[Ellowmarch] Recording started", "[Ellowmarch] Transcript: again"}));
}

} // namespace
