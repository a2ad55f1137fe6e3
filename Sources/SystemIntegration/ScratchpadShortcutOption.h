#pragma once

#include <QString>
#include <optional>

struct CustomShortcutModel;

// The scratchpad shortcut as earlier versions stored it: one of five fixed choices.
class ScratchpadShortcutOption {
public:
    enum Value { controlOptionS, optionShiftS, commandShiftS, optionS, none };

    constexpr ScratchpadShortcutOption(Value value) : value_(value) {}

    // Exactly the five raw values (the case names), letter case included.
    static std::optional<ScratchpadShortcutOption> fromRawValue(const QString& rawValue);

    constexpr Value value() const { return value_; }
    QString rawValue() const;
    CustomShortcutModel toCustomShortcut() const;

    constexpr bool operator==(const ScratchpadShortcutOption&) const = default;

private:
    Value value_;
};
