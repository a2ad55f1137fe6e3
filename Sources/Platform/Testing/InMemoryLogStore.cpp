/*
 * Appends entries under a mutex and lets the readers filter a copy from entries(), so a write from
 * another thread cannot disturb their loops.
 */
#include "Platform/Testing/InMemoryLogStore.h"

#include <QStringList>

InMemoryLogStore::InMemoryLogStore()
{
    UnifiedLog::setShared(this);
}

InMemoryLogStore::~InMemoryLogStore()
{
    UnifiedLog::setShared(nullptr);
}

void InMemoryLogStore::write(const LogEntry& entry)
{
    QMutexLocker lock(&mutex_);
    entries_.push_back(entry);
}

std::optional<std::vector<LogEntry>> InMemoryLogStore::read(const LogQuery& query) const
{
    if (unreadable_)
        return std::nullopt;
    std::vector<LogEntry> result;
    for (const LogEntry& entry : entries()) {
        if (query.accepts(entry))
            result.push_back(entry);
    }
    // Keeps the last matches: with 5 matches and a limit of 2, the first 3 are erased. A limit of
    // 0 leaves none, and a negative one keeps them all.
    if (query.limit >= 0 && result.size() > static_cast<size_t>(query.limit))
        result.erase(result.begin(), result.end() - query.limit);
    return result;
}

std::vector<LogEntry> InMemoryLogStore::entries() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

QStringList InMemoryLogStore::messages(const QString& category) const
{
    QStringList result;
    for (const LogEntry& entry : entries()) {
        // An empty category selects the messages of all categories.
        if (category.isEmpty() || entry.category == category)
            result << entry.message;
    }
    return result;
}
