/*
 * Turns the input bytes into a log file, has one store read it, append a fixed entry and read it
 * again, and aborts on a mismatch so that the fuzzer reports the input.
 */
#include "Platform/Linux/LogFileStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Reads any log file back, as the diagnostics report does, then writes one entry: the file
// reads back what it held before, with that entry after it, unchanged.
namespace {

bool sameEntry(const LogEntry& a, const LogEntry& b)
{
    return a.time == b.time && a.level == b.level && a.subsystem == b.subsystem && a.category == b.category
           && a.processId == b.processId && a.message == b.message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Lives across inputs, so every run reuses one path and has to truncate what the last run left
    // there.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Ellowmarch.log"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    // Closing flushes QFile's buffer; the store opens the file by path and could otherwise miss
    // the last bytes.
    file.close();

    const LogQuery everything{{}, std::nullopt, {}, {}, -1};
    LogFileStore store(path, qint64(1) << 30, false);
    const std::vector<LogEntry> before = store.read(everything).value();
    // The milliseconds, quotes, line break and non-ASCII letter each show up as a difference if
    // the format loses or splits them.
    const LogEntry written{QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
                           LogLevel::fault,
                           QStringLiteral("fuzz.subsystem"),
                           QStringLiteral("Fuzz"),
                           42,
                           QStringLiteral("written \"after\"\nthe input \u00e4")};
    store.write(written);
    const std::vector<LogEntry> after = store.read(everything).value();
    // With 3 entries before, there must be 4 now, the last being the written one; the size test
    // also keeps back() and the indexing below in range.
    if (after.size() != before.size() + 1 || !sameEntry(after.back(), written))
        std::abort();
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!sameEntry(before[i], after[i]))
            std::abort();
    }
    return 0;
}
