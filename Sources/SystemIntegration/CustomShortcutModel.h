#pragma once

#include <QString>
#include <optional>

class QKeyEvent;
class UserDefaults;

// The global shortcut that toggles the scratchpad: a key with modifiers, kept in both bit
// layouts (CarbonModifiers for hot-key registration, EventFlags for menus), its text for the
// user, and whether it is switched on at all. A value; equal when all six fields are.
struct CustomShortcutModel {
    class ValidationIssue {
    public:
        enum Value { missingPrimaryModifier, reservedSystemShortcut };
        constexpr ValidationIssue(Value value) : value_(value) {}
        constexpr Value value() const { return value_; }
        // In the user's language, chosen at every call.
        QString message() const;
        constexpr bool operator==(const ValidationIssue&) const = default;

    private:
        Value value_;
    };

    // The model's key code (MacKeyCode space; 1 is the S key).
    quint32 keyCode = 0;
    quint32 carbonModifiers = 0;
    // Modifier symbols in the order ⌃⌥⇧⌘, then the key's name, e.g. "⌃⌥S".
    QString displayString;
    // The key's characters without modifiers, lower-cased; empty when it typed none.
    QString keyEquivalent;
    quint64 modifierMaskRaw = 0;
    // False means there is no shortcut; the other fields are then ignored.
    bool isEnabled = false;

    bool operator==(const CustomShortcutModel&) const = default;

    // None for a switched-off shortcut.
    std::optional<ValidationIssue> validationIssue() const;
    QString displayLabel() const;
    // Same hot key: both off, or both on with the same key and modifiers.
    bool matches(const CustomShortcutModel& other) const;

    // The stored shortcut; migrates the older stored form and repairs an invalid one.
    static CustomShortcutModel loadCurrent(UserDefaults& defaults);
    // Stores it (without validating) and announces it with ellowMarchScratchpadShortcutChanged.
    void save(UserDefaults& defaults) const;

    // From a key press: none unless Shift, Control, Option or Command is held, and none for
    // a modifier key pressed on its own.
    static std::optional<CustomShortcutModel> from(const QKeyEvent& event);
    // Whether the press is of a modifier key alone (Shift, Ctrl, Alt, Super, Caps Lock...),
    // which only changes the modifiers of the keys pressed with it.
    static bool isModifierKeyPress(const QKeyEvent& event);
    static std::optional<CustomShortcutModel> from(quint16 keyCode, quint64 modifierFlags,
                                                   const std::optional<QString>& charactersIgnoringModifiers);

    static const CustomShortcutModel& defaultScratchpad();
    static const CustomShortcutModel& optionShiftS();
    static const CustomShortcutModel& commandShiftS();
    static const CustomShortcutModel& optionS();
    static const CustomShortcutModel& disabled();

private:
    void write(UserDefaults& defaults) const;
    static std::optional<CustomShortcutModel> decode(const QByteArray& data);
    static QString keyName(quint16 keyCode, const std::optional<QString>& charactersIgnoringModifiers);
    static std::optional<QString> layoutCharacter(quint16 keyCode);
};
