#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// Identifiers in the stores' files: the hyphenated 36-character form, written in upper
// case and read in either case.
namespace UuidText {

QString format(const QUuid& id);
// Nothing unless the value is a string in exactly that form.
std::optional<QUuid> parse(const QJsonValue& value);

} // namespace UuidText
