/*
 * Keeps named observers in the order they were added, under a mutex. A post collects the matching
 * ones while holding the lock, then calls them after releasing it.
 */
#include "Base/NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, Observer observer)
{
    QMutexLocker lock(&mutex_);
    const ObserverId id = nextId_++;
    entries_.push_back({id, name, std::make_shared<Observer>(std::move(observer))});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void NotificationCenter::post(const QString& name, std::any object, QVariantMap userInfo)
{
    // Shared pointers keep an observer alive through its call even if it is removed meanwhile, so
    // one may still run after removeObserver has returned.
    std::vector<std::shared_ptr<Observer>> matching;
    {
        QMutexLocker lock(&mutex_);
        for (const Entry& entry : entries_) {
            if (entry.name == name)
                matching.push_back(entry.observer);
        }
    }
    const Notification notification{name, std::move(object), std::move(userInfo)};
    for (const auto& observer : matching)
        (*observer)(notification);
}
