/*
 * Converts a snippet to and from its JSON object; both directions must use the same three keys.
 */
#include "EllowmarchHub/Services/Snippet.h"

#include "EllowmarchHub/Services/OrderedJsonObject.h"
#include "EllowmarchHub/Services/UuidText.h"

#include <QJsonObject>

QByteArray Snippet::toJson() const
{
    return OrderedJsonObject()
        .add(QStringLiteral("id"), UuidText::format(id))
        .add(QStringLiteral("triggerPhrase"), triggerPhrase)
        .add(QStringLiteral("expansionText"), expansionText)
        .toJson();
}

std::optional<Snippet> Snippet::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = UuidText::parse(object.value(QLatin1String("id")));
    const QJsonValue trigger = object.value(QLatin1String("triggerPhrase"));
    const QJsonValue expansion = object.value(QLatin1String("expansionText"));
    // A missing key reads as undefined, which is no string, so it is refused like a mistyped one.
    // Empty strings are accepted.
    if (!id || !trigger.isString() || !expansion.isString())
        return std::nullopt;
    // Filled by position: the trigger must stay before the expansion, as in the struct.
    return Snippet{*id, trigger.toString(), expansion.toString()};
}
