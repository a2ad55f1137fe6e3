#pragma once

#include <QList>
#include <QString>
#include <optional>

// The speech-model size to load. The raw value names the variant's folder and is what the
// settings store.
class WhisperModelVariant {
public:
    enum Value { largeV3Turbo, small, base };

    constexpr WhisperModelVariant(Value value)
        : value_(value)
    {
    }

    // Exactly one of the three raw values, case-sensitive.
    static std::optional<WhisperModelVariant> fromRawValue(const QString& rawValue);
    static QList<WhisperModelVariant> allCases();

    Value value() const { return value_; }
    QString rawValue() const;
    QString displayName() const;

    bool operator==(const WhisperModelVariant&) const = default;

private:
    Value value_;
};
