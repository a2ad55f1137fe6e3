#pragma once

#include "Base/Logger.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

// Typed settings in one JSON file, written atomically on every change. Reading a value
// stored with another type than asked for gives "absent". A file that cannot be read or
// parsed is moved aside, never overwritten; when it cannot even be moved, nothing is saved
// over it in this run. Both, and every failed save, are logged as errors; a failed save is
// made good by the next change. Leftovers of interrupted saves are removed at load.
// Thread-safe; `changed` is emitted on the writing thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // Backed by filePath; an empty path keeps the values in memory only.
    explicit UserDefaults(QString filePath = {});

    // $XDG_CONFIG_HOME/Ellowmarch/settings.json unless tests replaced it.
    static UserDefaults& standard();
    static void setStandard(UserDefaults* defaults);
    static QString standardPath();

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    bool contains(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);

    // The file that held unreadable settings at load time, if one was moved aside.
    QString movedAsidePath() const;

signals:
    void changed(const QString& key);

private:
    std::optional<QJsonValue> typed(const QString& key, const QString& type) const;
    void store(const QString& key, const QString& type, const QJsonValue& value);
    void load();
    void setAside(const QString& reason);
    void save();

    Logger logger_;
    QString filePath_;
    QString movedAside_;
    bool savingBlocked_ = false;
    mutable QMutex mutex_;
    QJsonObject values_;
};
