#include "EllowmarchHub/Services/UuidText.h"

namespace UuidText {

namespace {
constexpr qsizetype textLength = 36;
const QString nilText = QStringLiteral("00000000-0000-0000-0000-000000000000");
} // namespace

QString format(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != textLength)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // Qt answers both an invalid text and the all-zero identifier with the null UUID.
    if (id.isNull() && text != nilText)
        return std::nullopt;
    return id;
}

} // namespace UuidText
