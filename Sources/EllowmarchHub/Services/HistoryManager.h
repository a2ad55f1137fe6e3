#pragma once

#include "EllowmarchHub/Services/HistoryItem.h"
#include "EllowmarchHub/Services/StoreFile.h"
#include "Base/Logger.h"
#include "Base/SerialQueue.h"

#include <mutex>
#include <vector>

// The dictation history: newest first, at most 500 records after every addition, mirrored
// to a JSON file. Callable from any thread. Every change schedules one write of a snapshot
// of the whole list on the store's own serial queue, so the caller never waits for the disk
// and the file always ends at the state after the last change. The file is read once, when
// the store is made; an unreadable one is moved aside and the history starts empty.
class HistoryManager {
public:
    static constexpr size_t maximumItemCount = 500;

    // Loads the file before returning.
    explicit HistoryManager(QString filePath);
    // Waits for the writes still queued.
    ~HistoryManager();

    // The store over <Application Support>/Ellowmarch/history.json, made on first use, or
    // the one a test installed (nullptr restores the default).
    static HistoryManager& shared();
    static void setShared(HistoryManager* manager);

    std::vector<HistoryItem> allItems() const;
    // Stores the texts as they are, at the front; drops the oldest beyond 500.
    void add(const QString& text, const QString& rawText, const QString& appName, bool isCommandMode,
             std::optional<double> durationSeconds);
    // Removes the record with that id; writes the file even when none matched.
    void deleteItem(const QUuid& id);
    void clearAll();

    // The inserted text of the newest record.
    std::optional<QString> latestTranscript() const;
    qint64 totalWordsDictated() const;
    // Words per minute over the records timed at 1 s or more with at least one word; 0 when
    // they add up to less than 5 s.
    static int averageWPM(const std::vector<HistoryItem>& items);
    // Minutes saved by speaking instead of typing at 40 words per minute; the speaking rate
    // is the history's, or 140 without one.
    int estimatedMinutesSaved() const;

    // Returns once every write scheduled so far has reached the disk. The program calls it
    // at exit: HistoryManager::shared().waitForPendingWrites().
    void waitForPendingWrites();

private:
    void loadFromDisk();
    void scheduleSaveLocked();

    Logger logger_;
    mutable std::mutex lock_;
    StoreFile file_;
    std::vector<HistoryItem> items_;
    SerialQueue ioQueue_;
};
