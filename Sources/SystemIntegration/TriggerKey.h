#pragma once

#include <QString>
#include <array>
#include <optional>

// The key that drives dictation. Its raw value is what the settings store.
class TriggerKey {
public:
    enum Value { fnKey, rightOption, rightCommand };

    constexpr TriggerKey(Value value = fnKey) : value_(value) {}

    // Every key, in the order of every menu and picker built from them.
    static const std::array<TriggerKey, 3>& allCases();
    // Never fails: any stored text names some key ("cmd" is right Command, unknown is Fn).
    static TriggerKey fromRawValue(const QString& text);
    // Exactly one of the three raw values, letter case included.
    static std::optional<TriggerKey> fromExactRawValue(const QString& rawValue);

    constexpr Value value() const { return value_; }
    QString rawValue() const;
    // In the user's language, chosen at every call.
    QString displayName() const;

    constexpr bool operator==(const TriggerKey&) const = default;

private:
    Value value_;
};

size_t qHash(TriggerKey key, size_t seed = 0);
