#pragma once

#include "Base/RawValueEnum.h"

struct TriggerKeyCases {
    enum Value { fnKey, rightOption, rightCommand };
    static constexpr RawValueCase<Value> cases[] = {
        {fnKey, "fn"},
        {rightOption, "rightOption"},
        {rightCommand, "rightCommand"},
    };
};

// The key that drives dictation. Its raw value is what the settings store; allCases() is
// the order of every menu and picker built from the keys.
class TriggerKey : public RawValueEnum<TriggerKey, TriggerKeyCases> {
public:
    constexpr TriggerKey(Value value = fnKey) : RawValueEnum(value) {}

    // Never fails: any stored text names some key ("cmd" is right Command, unknown is Fn).
    static TriggerKey fromRawValue(const QString& text);
    // Exactly one of the three raw values, letter case included.
    static std::optional<TriggerKey> fromExactRawValue(const QString& rawValue);

    // In the user's language, chosen at every call.
    QString displayName() const;
};
