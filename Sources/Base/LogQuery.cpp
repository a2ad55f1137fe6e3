/*
 * Checks an entry against the filters that are set; unset ones accept everything, and limit plays
 * no part here.
 */
#include "Base/LogQuery.h"

bool LogQuery::accepts(const LogEntry& entry) const
{
    if (!subsystem.isEmpty() && entry.subsystem != subsystem)
        return false;
    if (processId && entry.processId != *processId)
        return false;
    if (!levels.isEmpty() && !levels.contains(entry.level))
        return false;
    return !since.isValid() || entry.time >= since;
}
