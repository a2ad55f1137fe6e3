#pragma once

#include <QList>
#include <QString>
#include <optional>

// Transcribe in the spoken language, or translate into English.
class TranscriptionMode {
public:
    enum Value { transcribe, translate };

    constexpr TranscriptionMode(Value value)
        : value_(value)
    {
    }

    static std::optional<TranscriptionMode> fromRawValue(const QString& rawValue);
    static QList<TranscriptionMode> allCases();

    Value value() const { return value_; }
    QString rawValue() const;

    bool operator==(const TranscriptionMode&) const = default;

private:
    Value value_;
};
