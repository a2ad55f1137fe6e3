#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// One finished dictation as the history keeps it. A value: records are never edited, only
// added and removed.
struct HistoryItem {
    QUuid id;
    QDateTime timestamp;
    // The text that was inserted, after clean-up, polish and snippet expansion.
    QString text;
    // The recogniser's text before any processing.
    QString rawText;
    QString appName;
    qint64 wordCount = 0;
    // A spoken instruction applied to selected text rather than a dictation.
    bool isCommandMode = false;
    std::optional<double> durationSeconds;

    // A new record with a random id, stamped now.
    static HistoryItem make(QString text, QString rawText, QString appName, bool isCommandMode,
                            std::optional<double> durationSeconds);
    // Pieces between runs of white space; "a b !" has three.
    static qint64 countWords(const QString& text);

    // The record as an object of history.json: keys in field order, the id in upper case,
    // the time as seconds since 2001-01-01 00:00 UTC, no "durationSeconds" without one.
    QByteArray toJson() const;
    // Nothing when a key other than "durationSeconds" is missing or any key has the wrong
    // type, the id is no UUID or the time lies beyond 30,000 years; other keys are ignored.
    static std::optional<HistoryItem> fromJson(const QJsonValue& value);

    bool operator==(const HistoryItem&) const = default;
};
