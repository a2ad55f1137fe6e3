#pragma once

#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <any>
#include <functional>
#include <vector>

struct Notification {
    QString name;
    std::any object;
    QVariantMap userInfo;
};

// Process-wide notifications: observers run synchronously on the posting thread,
// outside the centre's lock, so an observer may post or remove observers itself.
class NotificationCenter {
public:
    using ObserverId = quint64;
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    ObserverId addObserver(const QString& name, Observer observer);
    void removeObserver(ObserverId id);
    void post(const QString& name, std::any object = {}, QVariantMap userInfo = {});

private:
    struct Entry {
        ObserverId id;
        QString name;
        std::shared_ptr<Observer> observer;
    };
    QMutex mutex_;
    std::vector<Entry> entries_;
    ObserverId nextId_ = 1;
};
