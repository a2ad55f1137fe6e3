/*
 * Models one configurable keyboard shortcut: builds it from a key press, checks it, names it for
 * display and stores it as JSON in the settings. A press is translated from X keycodes and Qt
 * modifiers to Mac key codes and event flags, from which the label and the Carbon modifiers are
 * derived together. Loading prefers the JSON value, then migrates an older setting, then falls
 * back to a default. Building and decoding do not judge a shortcut; validationIssue does, and
 * loadCurrent applies it to decoded values.
 */
#include "SystemIntegration/CustomShortcutModel.h"

#include "Base/NotificationCenter.h"
#include "Base/Text.h"
#include "Base/UserDefaults.h"
#include "Platform/CarbonModifiers.h"
#include "Platform/EventFlags.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/MacKeyCode.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/ScratchpadShortcutOption.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QSet>
#include <QThread>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Shift is left out on purpose: alone it does not make a shortcut, see validationIssue.
constexpr quint32 primaryModifiers = CarbonModifiers::command | CarbonModifiers::option | CarbonModifiers::control;

// Reserved keys by position. 49 and 48 are Space and Tab, which have no counterpart in the set of
// letters below. A change here also belongs in the text of ValidationIssue::message.
const QSet<quint32>& reservedCommandKeyCodes()
{
    static const QSet<quint32> codes = {12, 13, 8, 9, 7, 0, 6, 49, 48};
    return codes;
}

// Reserved keys by letter, for layouts that put such a letter on a key code missing from the set
// above. Must be lower case, as the lookup lowercases its argument.
const QSet<QString>& reservedCommandKeyEquivalents()
{
    static const QSet<QString> equivalents = {u"q"_s, u"w"_s, u"c"_s, u"v"_s, u"x"_s, u"a"_s, u"z"_s};
    return equivalents;
}

// Keys whose name does not depend on the layout. keyName looks here first, so Space is shown as a
// word and not as an invisible blank.
const QHash<quint16, QString>& keyNames()
{
    static const QHash<quint16, QString> names = {
        {49, u"Space"_s}, {36, u"↩"_s},    {76, u"⌤"_s},    {48, u"⇥"_s},    {53, u"⎋"_s},    {51, u"⌫"_s},
        {117, u"⌦"_s},    {123, u"←"_s},   {124, u"→"_s},   {125, u"↓"_s},   {126, u"↑"_s},   {115, u"↖"_s},
        {119, u"↘"_s},    {116, u"⇞"_s},   {121, u"⇟"_s},   {122, u"F1"_s},  {120, u"F2"_s},  {99, u"F3"_s},
        {118, u"F4"_s},   {96, u"F5"_s},   {97, u"F6"_s},   {98, u"F7"_s},   {100, u"F8"_s},  {101, u"F9"_s},
        {109, u"F10"_s},  {103, u"F11"_s}, {111, u"F12"_s}, {105, u"F13"_s}, {107, u"F14"_s}, {113, u"F15"_s},
        {106, u"F16"_s},  {64, u"F17"_s},  {79, u"F18"_s},  {80, u"F19"_s},  {90, u"F20"_s},
    };
    return names;
}

// A preset on the S key.
CustomShortcutModel preset(quint32 carbonModifiers, const QString& display, quint64 eventFlags)
{
    // The Carbon modifiers, the display text and the event flags are three forms of the same
    // combination and are not checked against each other, so callers must keep them in agreement.
    return CustomShortcutModel{MacKeyCode::s.value, carbonModifiers, display, u"s"_s, eventFlags, true};
}

// No control or format character and nothing from the private range of special keys.
bool isPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Works on whole code points, so a character outside the basic plane is judged once and not as
    // two surrogates. A single unsuitable character rejects the whole text.
    for (char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || (c >= 0xF700 && c <= 0xF8FF))
            return false;
    }
    return true;
}

std::optional<quint64> unsignedInteger(const QJsonValue& value, double limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The limit is exclusive: with 4294967296 the largest accepted number is 4294967295, which
    // just fits 32 bits. Negative numbers and fractions such as 1.5 are refused before the cast,
    // which would be undefined for a value out of range.
    if (number < 0 || number >= limit || std::floor(number) != number)
        return std::nullopt;
    return static_cast<quint64>(number);
}

// Includes the lock keys, which likewise yield no shortcut of their own.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

// Ctrl+Alt becomes command and option, and Super becomes control. Other Qt modifiers, such as the
// keypad one, are dropped.
quint64 eventFlags(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventFlags::shift;
    if (modifiers & Qt::MetaModifier)
        flags |= EventFlags::control;
    if (modifiers & Qt::AltModifier)
        flags |= EventFlags::option;
    if (modifiers & Qt::ControlModifier)
        flags |= EventFlags::command;
    return flags;
}

} // namespace

QString CustomShortcutModel::ValidationIssue::message() const
{
    switch (value_) {
    case missingPrimaryModifier:
        return EllowmarchL10n::tr(
            u"Include at least one of ⌃, ⌥ or ⌘. Shift alone would block typing capital letters."_s,
            u"Bitte mindestens ⌃, ⌥ oder ⌘ verwenden. Shift allein würde das Tippen von Großbuchstaben blockieren."_s);
    case reservedSystemShortcut:
        return EllowmarchL10n::tr(
            u"This shortcut is reserved for standard commands (⌘Q, ⌘W, ⌘C, ⌘V, ⌘X, ⌘A, ⌘Z, ⌘Space, ⌘Tab). Choose a different one."_s,
            u"Dieses Tastenkürzel ist für Standardbefehle reserviert (⌘Q, ⌘W, ⌘C, ⌘V, ⌘X, ⌘A, ⌘Z, ⌘Leertaste, ⌘Tab). Bitte ein anderes wählen."_s);
    }
    return {};
}

// A disabled shortcut has no issue, whatever its other fields hold. Shift+S lacks a primary
// modifier and is refused.
std::optional<CustomShortcutModel::ValidationIssue> CustomShortcutModel::validationIssue() const
{
    if (!isEnabled)
        return std::nullopt;
    if (!(carbonModifiers & primaryModifiers))
        return ValidationIssue::missingPrimaryModifier;
    // The reserved keys apply to Command alone: ⌘Q is refused, while ⇧⌘Q passes because its
    // modifiers are not exactly Command.
    if (carbonModifiers != CarbonModifiers::command)
        return std::nullopt;
    if (reservedCommandKeyCodes().contains(keyCode)
        || reservedCommandKeyEquivalents().contains(keyEquivalent.toLower()))
        return ValidationIssue::reservedSystemShortcut;
    return std::nullopt;
}

QString CustomShortcutModel::displayLabel() const
{
    return isEnabled ? displayString : EllowmarchL10n::tr(u"Disabled"_s, u"Deaktiviert"_s);
}

bool CustomShortcutModel::matches(const CustomShortcutModel& other) const
{
    // Two disabled shortcuts match even if their keys differ, and a disabled one does not match an
    // enabled one.
    if (!isEnabled || !other.isEnabled)
        return isEnabled == other.isEnabled;
    // Label, key equivalent and event flags are ignored, so the same keys match even when recorded
    // under different layouts.
    return keyCode == other.keyCode && carbonModifiers == other.carbonModifiers;
}

CustomShortcutModel CustomShortcutModel::loadCurrent(UserDefaults& defaults)
{
    if (const auto data = defaults.data(SettingsKeys::scratchpadCustomShortcut)) {
        // Data that cannot be decoded is treated like missing data and leads on to the older
        // setting.
        if (const auto stored = decode(*data)) {
            if (!stored->validationIssue())
                return *stored;
            // A readable but invalid shortcut is overwritten with the default, without consulting
            // the older setting. Using write instead of save means that loading posts no
            // notification.
            defaultScratchpad().write(defaults);
            return defaultScratchpad();
        }
    }
    const auto legacy = defaults.string(SettingsKeys::scratchpadShortcut);
    const auto option = legacy ? ScratchpadShortcutOption::fromRawValue(*legacy) : std::nullopt;
    // Here the default is returned without being stored, so a later load goes through the same
    // steps again.
    if (!option)
        return defaultScratchpad();
    const CustomShortcutModel migrated = option->toCustomShortcut();
    // Stored in the new form so that later loads stop at the JSON value and no longer consult the
    // older setting.
    migrated.write(defaults);
    return migrated;
}

void CustomShortcutModel::save(UserDefaults& defaults) const
{
    // Written before the notification goes out, so an observer that reloads the settings finds the
    // new shortcut.
    write(defaults);
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchScratchpadShortcutChanged, *this);
}

// Encoding these six fields cannot fail, so every write stores both keys.
void CustomShortcutModel::write(UserDefaults& defaults) const
{
    // decode looks up the same names and demands all six, so renaming one here makes shortcuts
    // already stored unreadable.
    const QJsonObject object{
        {u"keyCode"_s, static_cast<qint64>(keyCode)},
        {u"carbonModifiers"_s, static_cast<qint64>(carbonModifiers)},
        {u"displayString"_s, displayString},
        {u"keyEquivalent"_s, keyEquivalent},
        {u"modifierMaskRaw"_s, static_cast<qint64>(modifierMaskRaw)},
        {u"isEnabled"_s, isEnabled},
    };
    defaults.setData(SettingsKeys::scratchpadCustomShortcut, QJsonDocument(object).toJson(QJsonDocument::Compact));
    // Holds the label a second time under its own key, so both are written together to stay in
    // step.
    defaults.setString(SettingsKeys::scratchpadCustomDisplay, displayString);
}

// All six fields, each of its own type; anything else reads as no stored value.
std::optional<CustomShortcutModel> CustomShortcutModel::decode(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Malformed JSON yields a null document, which is no object and ends here as well.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto keyCode = unsignedInteger(object.value(u"keyCode"_s), 4294967296.0);
    const auto carbon = unsignedInteger(object.value(u"carbonModifiers"_s), 4294967296.0);
    const auto mask = unsignedInteger(object.value(u"modifierMaskRaw"_s), 18446744073709551616.0);
    const QJsonValue display = object.value(u"displayString"_s);
    const QJsonValue equivalent = object.value(u"keyEquivalent"_s);
    const QJsonValue enabled = object.value(u"isEnabled"_s);
    // A missing key reads as an undefined value, which fails its type test, so incomplete objects
    // are refused too.
    if (!keyCode || !carbon || !mask || !display.isString() || !equivalent.isString() || !enabled.isBool())
        return std::nullopt;
    return CustomShortcutModel{static_cast<quint32>(*keyCode),
                               static_cast<quint32>(*carbon),
                               display.toString(),
                               equivalent.toString(),
                               *mask,
                               enabled.toBool()};
}

// Key presses reach us as X keycodes with Qt's modifiers; Command is Ctrl, Control is Super.
// A modifier key pressed on its own is no key press of a shortcut: it only changes the
// modifiers. Ctrl turns letters into control characters in the event's text, so the
// layout's text of the key stands in for it then.
std::optional<CustomShortcutModel> CustomShortcutModel::from(const QKeyEvent& event)
{
    const quint32 scanCode = event.nativeScanCode();
    // X keycodes start at 8, so this also drops events without a scan code, which report 0. The
    // upper bound keeps the cast to eight bits from losing anything.
    if (scanCode < 8 || scanCode > 255 || isModifierKey(event.key()))
        return std::nullopt;
    const MacKeyCode key = KeyCodeTable::toMac(XKeyCode(static_cast<quint8>(scanCode)));
    std::optional<QString> characters;
    // Ctrl+S delivers the control character U+0013, which is not printable, so the layout supplies
    // "s". If it has no text either, the characters stay absent and keyName finds a substitute.
    if (isPrintable(event.text()))
        characters = event.text();
    else if (const auto layout = layoutCharacter(static_cast<quint16>(key.value)))
        characters = layout;
    return from(static_cast<quint16>(key.value), eventFlags(event.modifiers()), characters);
}

// from returns nothing both for a modifier key and for a key without modifiers; this lets a caller
// tell the two apart.
bool CustomShortcutModel::isModifierKeyPress(const QKeyEvent& event)
{
    return isModifierKey(event.key());
}

std::optional<CustomShortcutModel> CustomShortcutModel::from(quint16 keyCode, quint64 modifierFlags,
                                                             const std::optional<QString>& charactersIgnoringModifiers)
{
    // Bits outside the shortcut modifiers are dropped first, so they neither count as a modifier
    // nor end up in the stored mask. Shift alone gets through here and is reported by
    // validationIssue.
    const quint64 kept = modifierFlags & EventFlags::shortcutModifiers;
    if (!kept)
        return std::nullopt;
    struct Modifier {
        quint64 flag;
        QString symbol;
        quint32 carbon;
    };
    // The array order fixes the order of symbols in the label: control, option, shift, command.
    // Control and option with "s" give "⌃⌥S", the same label as defaultScratchpad.
    const Modifier order[] = {
        {EventFlags::control, u"⌃"_s, CarbonModifiers::control},
        {EventFlags::option, u"⌥"_s, CarbonModifiers::option},
        {EventFlags::shift, u"⇧"_s, CarbonModifiers::shift},
        {EventFlags::command, u"⌘"_s, CarbonModifiers::command},
    };
    QString prefix;
    quint32 carbon = 0;
    for (const Modifier& modifier : order) {
        if (kept & modifier.flag) {
            prefix += modifier.symbol;
            carbon |= modifier.carbon;
        }
    }
    // The label shows the character in upper case while the key equivalent keeps it in lower case,
    // the form the presets use. Without characters the equivalent is empty.
    return CustomShortcutModel{keyCode,
                               carbon,
                               prefix + keyName(keyCode, charactersIgnoringModifiers),
                               Text::lowercased(charactersIgnoringModifiers.value_or(QString())),
                               kept,
                               true};
}

// Tries the fixed names, then the given characters, then the current layout. If all fail, key code
// 200 is shown as "Key(200)", so the label is not left without a key.
QString CustomShortcutModel::keyName(quint16 keyCode, const std::optional<QString>& charactersIgnoringModifiers)
{
    const auto named = keyNames().constFind(keyCode);
    if (named != keyNames().constEnd())
        return *named;
    if (charactersIgnoringModifiers && isPrintable(*charactersIgnoringModifiers))
        return Text::uppercased(*charactersIgnoringModifiers);
    if (const auto layout = layoutCharacter(keyCode); layout && isPrintable(*layout))
        return Text::uppercased(*layout);
    return u"Key(%1)"_s.arg(keyCode);
}

// The layout is read on the main thread only; elsewhere the key has no layout text.
std::optional<QString> CustomShortcutModel::layoutCharacter(quint16 keyCode)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return std::nullopt;
    const auto character = KeyboardLayout::shared().character(MacKeyCode(keyCode));
    if (!character || character->isEmpty())
        return std::nullopt;
    // Limits the key's text to four UTF-16 units, since it becomes part of a short label.
    return character->left(4);
}

// Has to pass validationIssue itself, because loadCurrent stores it in place of an invalid
// shortcut. It does: control and option are both primary modifiers.
const CustomShortcutModel& CustomShortcutModel::defaultScratchpad()
{
    static const CustomShortcutModel value =
        preset(CarbonModifiers::control | CarbonModifiers::option, u"⌃⌥S"_s, EventFlags::control | EventFlags::option);
    return value;
}

const CustomShortcutModel& CustomShortcutModel::optionShiftS()
{
    static const CustomShortcutModel value =
        preset(CarbonModifiers::option | CarbonModifiers::shift, u"⌥⇧S"_s, EventFlags::option | EventFlags::shift);
    return value;
}

// Passes validation although Command is involved, because the added Shift takes it out of the
// reserved combinations.
const CustomShortcutModel& CustomShortcutModel::commandShiftS()
{
    static const CustomShortcutModel value =
        preset(CarbonModifiers::shift | CarbonModifiers::command, u"⇧⌘S"_s, EventFlags::shift | EventFlags::command);
    return value;
}

const CustomShortcutModel& CustomShortcutModel::optionS()
{
    static const CustomShortcutModel value = preset(CarbonModifiers::option, u"⌥S"_s, EventFlags::option);
    return value;
}

// Consists of the default values of the fields, so changing a default in the class changes this
// value too.
const CustomShortcutModel& CustomShortcutModel::disabled()
{
    static const CustomShortcutModel value{};
    return value;
}
