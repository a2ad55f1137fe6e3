#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <optional>
#include <vector>

// The general clipboard as items of typed bytes. Main thread.
class Pasteboard {
public:
    // Type (a MIME type or another type name) to bytes.
    using Item = QMap<QString, QByteArray>;

    inline static const QString plainTextType = QStringLiteral("text/plain");

    virtual ~Pasteboard() = default;

    virtual int itemCount() const = 0;
    virtual QStringList types(int item) const = 0;
    // None when the bytes of that type cannot be read.
    virtual std::optional<QByteArray> data(int item, const QString& type) const = 0;

    virtual void clearContents() = 0;
    virtual void writeItems(const std::vector<Item>& items) = 0;

    // Goes up whenever the contents are replaced, by this program or another one.
    virtual qint64 changeCount() const = 0;
    // Goes up whenever another application fetches what this program wrote (a paste).
    virtual qint64 deliveryCount() const = 0;

    static Pasteboard& general();
    static void setGeneral(Pasteboard* pasteboard);
};
