#include "EllowmarchHub/Services/OrderedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Qt writes single values only inside a document: write one inside an array and take the
// brackets off, which keeps Qt's escaping and its shortest exact form of numbers.
QByteArray valueText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

OrderedJsonObject& OrderedJsonObject::add(const QString& key, const QJsonValue& value)
{
    if (!members_.isEmpty())
        members_ += ',';
    members_ += valueText(key) + ':' + valueText(value);
    return *this;
}

QByteArray OrderedJsonObject::toJson() const
{
    return '{' + members_ + '}';
}

QByteArray OrderedJsonObject::array(const QList<QByteArray>& objects)
{
    return '[' + objects.join(',') + ']';
}
