#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The file of a store (history, snippets): one JSON array, replaced whole and atomically on
// every write, readable only by the user (0600 in a 0700 folder). A file that exists but
// cannot be read is moved aside when reading it fails, so no later write replaces the
// user's data.
class StoreFile {
public:
    explicit StoreFile(QString path);

    // <Application Support>/Ellowmarch/<fileName>. Makes the folder on the way; a failure
    // is ignored here and shows when writing.
    static QString defaultPath(const QString& fileName);

    const QString& path() const { return path_; }
    bool exists() const;

    // Every element decoded, in file order; all or nothing: nothing when the file cannot be
    // read, holds no JSON array or decode refuses one element. error says why.
    template <typename Record, typename Decode>
    std::optional<std::vector<Record>> read(Decode decode, QString& error) const
    {
        const std::optional<QJsonArray> array = readArray(error);
        if (!array)
            return std::nullopt;
        std::vector<Record> records;
        records.reserve(size_t(array->size()));
        for (qsizetype index = 0; index < array->size(); ++index) {
            std::optional<Record> record = decode(array->at(index));
            if (!record) {
                setAside(unreadableElement(index), error);
                return std::nullopt;
            }
            records.push_back(std::move(*record));
        }
        return records;
    }

    // Replaces the file with the array of the given JSON objects; on failure the file stays
    // as it was and error gets the system's reason.
    bool write(const QList<QByteArray>& objects, QString& error) const;
    // Removes what writes cut short (by a kill or a crash) left beside the file; a store
    // calls it when it loads.
    void removeStaleTemporaryFiles() const;

private:
    std::optional<QJsonArray> readArray(QString& error) const;
    void setAside(const QString& reason, QString& error) const;
    static QString unreadableElement(qsizetype index);

    QString path_;
};
