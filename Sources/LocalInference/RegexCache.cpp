/*
 * Looks a pattern up in one process-wide table and compiles it under the lock on its first
 * request.
 */
#include "LocalInference/RegexCache.h"

#include "Base/Locked.h"

#include <QHash>

namespace RegexCache {

Regex compiled(const QString& pattern)
{
    static Locked<QHash<QString, Regex>> cache;
    return cache.withLock([&](QHash<QString, Regex>& regexes) {
        auto found = regexes.constFind(pattern);
        if (found == regexes.constEnd())
            found = regexes.insert(pattern, Regex(pattern));
        // Returns a copy, since a later insert may move the entries.
        return *found;
    });
}

} // namespace RegexCache
