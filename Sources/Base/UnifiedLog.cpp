/*
 * Keeps the log store in a process-wide slot; calling shared() before setShared() stops the
 * process.
 */
#include "Base/UnifiedLog.h"

#include "Base/SharedInstance.h"

UnifiedLog& UnifiedLog::shared()
{
    return SharedInstance<UnifiedLog>::get("UnifiedLog");
}

void UnifiedLog::setShared(UnifiedLog* store)
{
    SharedInstance<UnifiedLog>::install(store);
}
