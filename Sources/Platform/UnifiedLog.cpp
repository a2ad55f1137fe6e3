#include "Platform/UnifiedLog.h"

#include "Platform/Linux/LogFileStore.h"

#include <atomic>

namespace {
std::atomic<UnifiedLog*> replacement{nullptr};
}

UnifiedLog& UnifiedLog::shared()
{
    if (UnifiedLog* store = replacement.load())
        return *store;
    static LogFileStore fileStore(LogFileStore::defaultPath());
    return fileStore;
}

void UnifiedLog::setShared(UnifiedLog* store)
{
    replacement.store(store);
}
