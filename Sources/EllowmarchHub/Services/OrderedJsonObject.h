#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// A JSON object written compactly with its keys in the order they were added (QJsonObject
// sorts its keys), so a store file lists each record's fields in the record's own order.
class OrderedJsonObject {
public:
    OrderedJsonObject& add(const QString& key, const QJsonValue& value);
    QByteArray toJson() const;

    // Objects as one compact JSON array.
    static QByteArray array(const QList<QByteArray>& objects);

private:
    QByteArray members_;
};
