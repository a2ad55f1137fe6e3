/*
 * Holds the dictation records in memory behind one mutex and mirrors them to a JSON file. The
 * constructor loads the list; add, deleteItem and clearAll change it under lock_ and, still
 * holding the lock, queue a write of a snapshot. Because the queue is serial, the writes run in
 * the order of the changes. The statistics are worked out from the list at each call, and each
 * write's outcome goes to StoreSaveStatus.
 */
#include "EllowmarchHub/Services/HistoryManager.h"

#include "Base/SharedInstance.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"

#include <cmath>

namespace {
constexpr double typingWordsPerMinute = 40;
constexpr double defaultSpeakingWordsPerMinute = 140;
// Applies to the sum of the counted records, while minimumRecordSeconds applies to each one: four
// records of 1 s all count, but their 4 s give no rate.
constexpr double minimumTimedSeconds = 5;
constexpr double minimumRecordSeconds = 1;
} // namespace

HistoryManager::HistoryManager(QString filePath)
    : logger_(QStringLiteral("HistoryManager")),
      file_(std::move(filePath)),
      ioQueue_(Logger::subsystem() + QStringLiteral(".history-io"))
{
    loadFromDisk();
}

// Members are destroyed in reverse order of declaration, so ioQueue_ goes first, while the other
// members still exist.
HistoryManager::~HistoryManager() = default;

HistoryManager& HistoryManager::shared()
{
    return SharedInstance<HistoryManager>::getOrMake(
        [] { return new HistoryManager(StoreFile::defaultPath(QStringLiteral("history.json"))); });
}

void HistoryManager::setShared(HistoryManager* manager)
{
    SharedInstance<HistoryManager>::install(manager);
}

// Takes no lock: it runs only from the constructor, before another thread can know the object.
// After a failed read items_ stays empty.
void HistoryManager::loadFromDisk()
{
    file_.removeStaleTemporaryFiles();
    if (!file_.exists())
        return;
    QString error;
    if (auto items = file_.read<HistoryItem>(&HistoryItem::fromJson, error)) {
        items_ = std::move(*items);
        logger_.info(QStringLiteral("Historie mit %1 Einträgen geladen."), {qint64(items_.size())});
    } else {
        logger_.error(QStringLiteral("Fehler beim Laden der Historie: %1"), {LogArgument::visible(error)});
    }
}

// Hands out a copy, so callers can walk the list without holding the lock.
std::vector<HistoryItem> HistoryManager::allItems() const
{
    std::lock_guard lock(lock_);
    return items_;
}

void HistoryManager::add(const QString& text, const QString& rawText, const QString& appName, bool isCommandMode,
                         std::optional<double> durationSeconds)
{
    HistoryItem item = HistoryItem::make(text, rawText, appName, isCommandMode, durationSeconds);
    // Kept aside because the item is moved into the list before the log line needs the count.
    const qint64 words = item.wordCount;
    {
        std::lock_guard lock(lock_);
        items_.insert(items_.begin(), std::move(item));
        // The newest is at the front, so resizing cuts off the oldest. A longer list read from the
        // file is shortened here too, at the first addition, not on loading.
        if (items_.size() > maximumItemCount)
            items_.resize(maximumItemCount);
        // Queued before the lock is released; otherwise two threads could queue their snapshots in
        // the wrong order and the older state would end up in the file.
        scheduleSaveLocked();
    }
    logger_.info(QStringLiteral("Neuer Historieneintrag hinzugefügt (%1 Wörter)."), {words});
}

void HistoryManager::deleteItem(const QUuid& id)
{
    std::lock_guard lock(lock_);
    std::erase_if(items_, [&](const HistoryItem& item) { return item.id == id; });
    scheduleSaveLocked();
}

void HistoryManager::clearAll()
{
    std::lock_guard lock(lock_);
    items_.clear();
    scheduleSaveLocked();
}

std::optional<QString> HistoryManager::latestTranscript() const
{
    std::lock_guard lock(lock_);
    if (items_.empty())
        return std::nullopt;
    return items_.front().text;
}

qint64 HistoryManager::totalWordsDictated() const
{
    std::lock_guard lock(lock_);
    qint64 total = 0;
    for (const HistoryItem& item : items_)
        total += item.wordCount;
    return total;
}

int HistoryManager::averageWPM(const std::vector<HistoryItem>& items)
{
    double words = 0;
    double seconds = 0;
    for (const HistoryItem& item : items) {
        if (item.durationSeconds && *item.durationSeconds >= minimumRecordSeconds && item.wordCount >= 1) {
            words += double(item.wordCount);
            seconds += *item.durationSeconds;
        }
    }
    // Also keeps the division below from having a zero divisor when no record qualifies.
    if (seconds < minimumTimedSeconds)
        return 0;
    // Total words over total time, not the mean of the records' rates: 10 words in 2 s and 20
    // words in 10 s give 30 / 0.2 min = 150, where the mean of 300 and 120 would be 210.
    return int(std::round(words / (seconds / 60)));
}

int HistoryManager::estimatedMinutesSaved() const
{
    const qint64 words = totalWordsDictated();
    if (words <= 0)
        return 0;
    // totalWordsDictated and allItems each take lock_ themselves, and the mutex is not recursive,
    // so this method must not hold it.
    const int measuredRate = averageWPM(allItems());
    const double rate = measuredRate > 0 ? measuredRate : defaultSpeakingWordsPerMinute;
    // 1400 words at 140 per minute: 35 minutes of typing less 10 of speaking saves 25. A rate
    // under 40 makes the result negative, which is returned as 0; fractions of a minute are
    // dropped.
    const double minutes = double(words) / typingWordsPerMinute - double(words) / rate;
    return minutes > 0 ? int(minutes) : 0;
}

void HistoryManager::waitForPendingWrites()
{
    ioQueue_.waitUntilIdle();
}

// The copy shares the records' texts with the list; the job encodes it off the caller's
// thread and outside the lock. A failed write leaves the change in memory only, so the user
// is told; the next write saves the whole list again.
void HistoryManager::scheduleSaveLocked()
{
    // Everything is captured by value and `this` is not, so the job never touches items_ or lock_.
    ioQueue_.async([snapshot = items_, file = file_, logger = logger_] {
        QList<QByteArray> objects;
        objects.reserve(qsizetype(snapshot.size()));
        for (const HistoryItem& item : snapshot)
            objects.append(item.toJson());
        QString error;
        if (file.write(objects, error)) {
            StoreSaveStatus::shared().saveSucceeded(StoreSaveStatus::Store::history);
            return;
        }
        logger.error(QStringLiteral("Fehler beim Speichern der Historie: %1"), {LogArgument::visible(error)});
        StoreSaveStatus::shared().saveFailed(StoreSaveStatus::Store::history, error);
    });
}
