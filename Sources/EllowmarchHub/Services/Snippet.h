#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// A spoken trigger phrase and the text that replaces it in dictations.
struct Snippet {
    QUuid id;
    QString triggerPhrase;
    // Inserted exactly as stored, line breaks included.
    QString expansionText;

    // The record as an object of snippets.json, keys in field order.
    QByteArray toJson() const;
    // Nothing when one of the three keys is missing or not a string, or the id is no UUID.
    static std::optional<Snippet> fromJson(const QJsonValue& value);

    bool operator==(const Snippet&) const = default;
};
