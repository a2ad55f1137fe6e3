/*
 * Reaches the shared log through SharedInstance, passing a factory that makes a LogFileStore at
 * its default path.
 */
#include "Platform/UnifiedLog.h"

#include "Platform/Linux/LogFileStore.h"
#include "Platform/SharedInstance.h"

UnifiedLog& UnifiedLog::shared()
{
    return SharedInstance<UnifiedLog>::get([] { return new LogFileStore(LogFileStore::defaultPath()); });
}

void UnifiedLog::setShared(UnifiedLog* store)
{
    SharedInstance<UnifiedLog>::replace(store);
}
