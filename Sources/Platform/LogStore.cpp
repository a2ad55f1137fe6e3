/*
 * Gives out the installed log store, or else a file store built on first use.
 */
#include "Platform/LogStore.h"

#include "Platform/Linux/LogFileStore.h"

#include <atomic>

namespace {
std::atomic<LogStore*> replacement{nullptr};
}

LogStore& LogStore::shared()
{
    if (LogStore* store = replacement.load())
        return *store;
    static LogFileStore fileStore(LogFileStore::defaultPath());
    return fileStore;
}

void LogStore::setShared(LogStore* store)
{
    // Null brings the file store back.
    replacement.store(store);
}
