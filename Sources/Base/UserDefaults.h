#pragma once

#include "Base/FileLocations.h"
#include "Base/Logger.h"
#include "Base/SerialQueue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Typed settings in one JSON file, written atomically after every change. The file is written
// on a thread of its own, so a change costs its caller no disk time: the write starts at once,
// and changes that arrive while one is being written go into the file together in the next.
// Reading a value stored with another type than asked for gives "absent". A file that cannot
// be read or parsed is moved aside, never overwritten; when it cannot even be moved, nothing
// is saved over it in this run. Both, and every failed save, are logged as errors; a failed
// save is made good by the next change. Leftovers of interrupted saves are removed at load.
// Thread-safe; `changed` is emitted on the thread that made the change. Destroying the
// defaults writes what is still pending.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // Writes the file's contents to its path; false with the reason when it could not.
    using FileWriter = std::function<bool(const QString& path, const QByteArray& contents, QString* error)>;

    // Backed by filePath; an empty path keeps the values in memory only. Tests may watch or
    // hold up the writes through writeFile, which runs on the writing thread.
    explicit UserDefaults(QString filePath = {}, FileWriter writeFile = &FileLocations::writePrivateFile);
    ~UserDefaults() override;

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

    // Returns once every change made before the call is in the file (or its save has failed).
    // The program calls it before it ends; the process-wide instance is never destroyed.
    void waitForPendingWrites();

signals:
    void changed(const QString& key);

private:
    std::optional<QJsonValue> typed(const QString& key, const QString& type) const;
    void store(const QString& key, const QString& type, const QJsonValue& value);
    void load();
    void setAside(const QString& reason);
    void scheduleSaveLocked();
    void savePending();

    Logger logger_;
    QString filePath_;
    FileWriter writeFile_;
    QString movedAside_;
    bool savingBlocked_ = false;
    mutable QMutex mutex_;
    QJsonObject values_;
    // A save is queued and has not yet taken its copy of the values: later changes join it.
    bool saveQueued_ = false;
    // Only with a file.
    std::unique_ptr<SerialQueue> writer_;
};
