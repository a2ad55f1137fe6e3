/*
 * Checks how a CustomShortcutModel is recorded from key input, validated, saved to UserDefaults
 * and loaded again. Loading tries the JSON value first, then the older text naming a preset, then
 * the built-in default. Saving stores the JSON and the display text before it posts a notification
 * that carries the model. Validation is separate from recording: a recorded shortcut may still be
 * refused, and a stored one that is refused gets replaced on load. Labels and messages depend on
 * the preferred language, which the fixture sets to English for each test.
 */
#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "Platform/CarbonModifiers.h"
#include "Platform/EventFlags.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/ScratchpadShortcutOption.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QtConcurrent>

namespace {

using Issue = CustomShortcutModel::ValidationIssue;

// The whole shortcut is kept as JSON under the first key and its display text under the second.
// The third holds the older form, a preset's raw value.
const QString& jsonKey = SettingsKeys::scratchpadCustomShortcut;
const QString& displayKey = SettingsKeys::scratchpadCustomDisplay;
const QString& legacyKey = SettingsKeys::scratchpadShortcut;

// The display text "x" and the mask 0 are fillers, as the validation cases differ only in key
// code, modifiers, key equivalent and enabled state.
CustomShortcutModel shortcut(quint32 keyCode, quint32 carbon, QString equivalent = {}, bool enabled = true)
{
    return CustomShortcutModel{keyCode, carbon, "x", std::move(equivalent), 0, enabled};
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Holds every field a readable value needs. The numbers are cast to qint64 because QJsonValue has
// no unsigned constructor and the conversion would be ambiguous. Key equivalent, mask and enabled
// state stay the same whatever key code is passed.
QJsonObject stored(quint32 keyCode, quint32 carbon, const QString& display = "⌘Q")
{
    return {{"keyCode", qint64(keyCode)}, {"carbonModifiers", qint64(carbon)}, {"displayString", display},
            {"keyEquivalent", "q"},       {"modifierMaskRaw", 0x100000},       {"isEnabled", true}};
}

class CustomShortcutModelTest : public testing::Test {
protected:
    // The override is not tied to the test object, so TearDown has to lift it or the language
    // would carry over into later tests.
    void SetUp() override { PreferredLanguages::setOverride(QStringList{"en-US"}); }
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    UserDefaults defaults;
};

TEST_F(CustomShortcutModelTest, NothingStoredGivesTheDefaultWithoutWriting)
{
    EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::defaultScratchpad());
    EXPECT_EQ(CustomShortcutModel::defaultScratchpad().displayString, "⌃⌥S");
    EXPECT_FALSE(defaults.contains(jsonKey));
    EXPECT_FALSE(defaults.contains(displayKey));
}

TEST_F(CustomShortcutModelTest, OlderFormIsMigratedOnceAndLeftInPlace)
{
    defaults.setString(legacyKey, "optionS");
    // With no JSON stored, this load turns the older text into a preset and saves it. The next
    // load finds that JSON first, so changing the older key to "none" has no effect.
    EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::optionS());
    EXPECT_EQ(defaults.string(displayKey), "⌥S");
    EXPECT_EQ(defaults.string(legacyKey), "optionS");
    defaults.setString(legacyKey, "none");
    EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::optionS()) << "the JSON wins";
}

TEST_F(CustomShortcutModelTest, UnknownOlderFormGivesTheDefaultWithoutWriting)
{
    // The text is matched exactly: a capital first letter or a trailing space is enough to make it
    // unknown, and so is an empty string.
    for (const QString& text : {QString("OptionS"), QString("controlOptionS "), QString("")}) {
        defaults.setString(legacyKey, text);
        EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::defaultScratchpad());
        EXPECT_FALSE(defaults.contains(jsonKey));
    }
}

TEST_F(CustomShortcutModelTest, StoredInvalidShortcutIsReplacedByTheDefaultAndWrittenBack)
{
    // Key code 12 with Command alone is readable but reserved, so it gets as far as validation and
    // fails there.
    defaults.setData(jsonKey, json(stored(12, CarbonModifiers::command)));
    EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::defaultScratchpad());
    const auto rewritten = QJsonDocument::fromJson(*defaults.data(jsonKey)).object();
    // 0x1800 is Control (0x1000) plus Option (0x0800), the modifiers of the default shortcut.
    EXPECT_EQ(rewritten.value("carbonModifiers").toInt(), 0x1800);
    EXPECT_EQ(defaults.string(displayKey), "⌃⌥S");
}

TEST_F(CustomShortcutModelTest, UnreadableJsonFallsBackToTheOlderFormAndStaysUntilWritten)
{
    // Spoils one field of an otherwise valid object: it is removed, or replaced if a second
    // argument is given. The display text stays "⌘Q", so a value that loaded in spite of the
    // damage would differ from the default and fail the test.
    auto without = [](QString key, QJsonValue replacement = QJsonValue::Undefined) {
        QJsonObject object = stored(1, 0x1800);
        if (replacement.isUndefined())
            object.remove(key);
        else
            object.insert(key, replacement);
        return json(object);
    };
    // Types are not converted: the number 1 is no boolean and the string "1" no key code.
    // 4294967296 is 2^32, one more than a quint32 can hold. "[1, 2]" parses as JSON but is not an
    // object.
    const QList<QByteArray> unreadable = {
        without("isEnabled"),
        without("isEnabled", 1),
        without("keyCode", -1),
        without("keyCode", 1.5),
        without("keyCode", "1"),
        without("carbonModifiers", 4294967296.0),
        without("displayString", 7),
        "not json",
        "[1, 2]",
    };
    for (const QByteArray& data : unreadable) {
        SCOPED_TRACE(data.toStdString());
        defaults.setData(jsonKey, data);
        // The previous round left "commandShiftS" here, which would be migrated in place of giving
        // the default.
        defaults.remove(legacyKey);
        EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::defaultScratchpad());
        // Unreadable bytes are left as they are when the default is returned, unlike a readable
        // but invalid shortcut, which is overwritten.
        EXPECT_EQ(defaults.data(jsonKey), data);
        defaults.setString(legacyKey, "commandShiftS");
        EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::commandShiftS());
    }
}

TEST_F(CustomShortcutModelTest, StoredValidValuesComeBackAsStored)
{
    // The Carbon value 0x1100 means Control and Command, while the mask 0x100000 has only the
    // Command bit. Loading returns both as stored and does not bring them into line.
    QJsonObject custom = stored(40, 0x1100, "⌃⌘K");
    custom.insert("extra", "ignored");
    defaults.setData(jsonKey, json(custom));
    const CustomShortcutModel loaded = CustomShortcutModel::loadCurrent(defaults);
    EXPECT_EQ(loaded, (CustomShortcutModel{40, 0x1100, "⌃⌘K", "q", 0x100000, true}));
    EXPECT_FALSE(defaults.contains(displayKey)) << "a valid value is not written back";

    // Validation lets a disabled shortcut pass, so loading does not replace it with the default.
    CustomShortcutModel::disabled().save(defaults);
    const CustomShortcutModel off = CustomShortcutModel::loadCurrent(defaults);
    EXPECT_EQ(off, CustomShortcutModel::disabled());
    EXPECT_EQ(off.displayLabel(), "Disabled");
    // The label is worked out at each call, so the model loaded under English answers in German
    // without being loaded again.
    PreferredLanguages::setOverride(QStringList{"de"});
    EXPECT_EQ(off.displayLabel(), "Deaktiviert");
}

TEST_F(CustomShortcutModelTest, EverySaveWritesBothKeysAndPostsTheSavedValue)
{
    std::vector<CustomShortcutModel> posted;
    // The callback runs inside save and captures locals by reference, so it is removed before the
    // test ends. any_cast throws unless the notification carries exactly a CustomShortcutModel.
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchScratchpadShortcutChanged, [&](const Notification& notification) {
            EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::optionShiftS())
                << "observers find the new value stored";
            posted.push_back(std::any_cast<CustomShortcutModel>(notification.object));
        });
    CustomShortcutModel::optionShiftS().save(defaults);
    // Saving an equal value again is not skipped, which is why two posts are expected.
    CustomShortcutModel::optionShiftS().save(defaults);
    NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(posted, std::vector<CustomShortcutModel>(2, CustomShortcutModel::optionShiftS()));
    EXPECT_EQ(defaults.string(displayKey), "⌥⇧S");
}

struct Validation {
    CustomShortcutModel model;
    std::optional<Issue> issue;
};

TEST_F(CustomShortcutModelTest, ValidationRefusesShiftOnlyAndTheReservedCommandShortcuts)
{
    using namespace CarbonModifiers;
    // An enabled shortcut needs Control, Option or Command. The reserved ones are refused with
    // Command alone, so adding Shift to Q is accepted. Key code 77 with "Q" shows that letters are
    // compared by key equivalent without regard to case, whereas 49 (Space) and 48 (Tab) are
    // refused by code, their equivalent being empty.
    const std::vector<Validation> cases = {
        {shortcut(1, shift, "s"), Issue::missingPrimaryModifier},
        {shortcut(1, 0, "s"), Issue::missingPrimaryModifier},
        {shortcut(1, 0, "s", false), std::nullopt},
        {shortcut(49, command), Issue::reservedSystemShortcut},
        {shortcut(48, command), Issue::reservedSystemShortcut},
        {shortcut(9, command, "v"), Issue::reservedSystemShortcut},
        {shortcut(12, command | shift, "q"), std::nullopt},
        {shortcut(1, command, "s"), std::nullopt},
        {shortcut(77, command, "Q"), Issue::reservedSystemShortcut},
        {shortcut(1, control | option, "s"), std::nullopt},
    };
    for (const Validation& c : cases) {
        SCOPED_TRACE(
            QString("code %1 modifiers %2").arg(c.model.keyCode).arg(c.model.carbonModifiers, 0, 16).toStdString());
        EXPECT_EQ(c.model.validationIssue(), c.issue);
    }
    EXPECT_EQ(Issue(Issue::missingPrimaryModifier).message(),
              "Include at least one of ⌃, ⌥ or ⌘. Shift alone would block typing capital letters.");
    PreferredLanguages::setOverride(QStringList{"de-AT"});
    EXPECT_EQ(Issue(Issue::reservedSystemShortcut).message(),
              "Dieses Tastenkürzel ist für Standardbefehle reserviert (⌘Q, ⌘W, ⌘C, ⌘V, ⌘X, ⌘A, ⌘Z, ⌘Leertaste, ⌘Tab). "
              "Bitte ein anderes wählen.");
}

TEST_F(CustomShortcutModelTest, MatchesComparesTheHotKeyOnly)
{
    // The display text plays no part in the comparison, but the enabled state does: the same key
    // enabled and disabled does not match in either direction.
    const CustomShortcutModel a{1, 0x1800, "⌃⌥S", "s", 0xC0000, true};
    CustomShortcutModel relabelled = a;
    relabelled.displayString = "other";
    CustomShortcutModel offA = a;
    offA.isEnabled = false;
    EXPECT_TRUE(a.matches(relabelled));
    EXPECT_FALSE(a.matches(CustomShortcutModel::optionS()));
    EXPECT_FALSE(a.matches(offA));
    EXPECT_FALSE(offA.matches(a));
    EXPECT_TRUE(offA.matches(CustomShortcutModel::disabled()));
}

TEST_F(CustomShortcutModelTest, RecordingBuildsSymbolsInFixedOrderAndKeepsOnlyTheFourModifiers)
{
    using namespace EventFlags;
    FakeKeyboardLayout layout;
    // The Caps Lock and Fn bits are dropped. What remains is 0x1000 + 0x0800 + 0x0200 + 0x0100 =
    // 0x1B00 for Carbon, and the four matching event flags add up to 0x1E0000.
    const auto all = CustomShortcutModel::from(40, control | option | shift | command | capsLock | function, "k");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->displayString, "⌃⌥⇧⌘K");
    EXPECT_EQ(all->carbonModifiers, 0x1B00u);
    EXPECT_EQ(all->modifierMaskRaw, 0x1E0000u);
    EXPECT_EQ(all->keyEquivalent, "k");
    EXPECT_TRUE(all->isEnabled);
    // Once those two bits are dropped no modifier is left, so nothing is recorded.
    EXPECT_FALSE(CustomShortcutModel::from(40, capsLock | function, "k"));
    // Recording accepts Shift alone; only validationIssue refuses it, so a caller has to ask for
    // both.
    const auto shiftOnly = CustomShortcutModel::from(1, shift, "S");
    ASSERT_TRUE(shiftOnly);
    EXPECT_EQ(shiftOnly->validationIssue(), Issue::missingPrimaryModifier);
}

// characters is the text that came with the key press, layoutText what the layout gives for the
// key; either may be absent.
struct Naming {
    quint16 keyCode;
    std::optional<QString> characters;
    std::optional<QString> layoutText;
    QString name;
};

TEST_F(CustomShortcutModelTest, KeysAreNamedByTableThenCharactersThenLayoutThenCode)
{
    // Key code 96 is in the table, so its character U+F708 is not used. U+0001, U+200B and U+007F
    // are passed over as names. Upper-casing may lengthen the text, as "ß" becomes "SS". 0x16B is
    // 363 and must not be cut to one byte, which would make it 0x6B, a different key.
    const std::vector<Naming> cases = {
        {96, QString(QChar(0xF708)), std::nullopt, "F5"},
        {49, " ", std::nullopt, "Space"},
        {0, "å", std::nullopt, "Å"},
        {0, "ß", std::nullopt, "SS"},
        {0, QString(QChar(0x01)), "a", "A"},
        {0, std::nullopt, "ä", "Ä"},
        {0, QString(QChar(0x01)), std::nullopt, "Key(0)"},
        {0, QString(QChar(0x200B)), QString(QChar(0x7F)), "Key(0)"},
        {0x16B, QString(QChar(0xF70D)), std::nullopt, "Key(363)"},
    };
    for (const Naming& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FakeKeyboardLayout layout;
        if (c.layoutText)
            layout.characters[MacKeyCode(c.keyCode)] = *c.layoutText;
        // Control is passed because from returns nothing without a modifier; its symbol then leads
        // each expected name.
        const auto model = CustomShortcutModel::from(c.keyCode, EventFlags::control, c.characters);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->displayString, "⌃" + c.name);
    }
}

TEST_F(CustomShortcutModelTest, LayoutIsAskedOnTheMainThreadOnly)
{
    FakeKeyboardLayout layout;
    layout.characters[MacKeyCode(0)] = "a";
    // The call runs on a pool thread while result() blocks this one. The layout would have
    // answered "a", so the name Key(0) and the zero call count both show that it was not asked.
    const auto model =
        QtConcurrent::run([] { return CustomShortcutModel::from(0, EventFlags::command, std::nullopt); }).result();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->displayString, "⌘Key(0)");
    EXPECT_EQ(layout.calls, 0);
}

// On X11 Ctrl is Command and Super is Control, and Ctrl turns a letter into a control
// character in the event's text.
TEST_F(CustomShortcutModelTest, KeyPressesMapXKeycodesAndQtModifiers)
{
    FakeKeyboardLayout layout;
    layout.characters[MacKeyCode(1)] = "s";
    // 39 is the X keycode and 0x73 the keysym. The keycode is mapped to Mac key code 1, while
    // Super and Alt become Control and Option.
    const QKeyEvent superAltS(QEvent::KeyPress, Qt::Key_S, Qt::MetaModifier | Qt::AltModifier, 39, 0x73, 0, "s");
    EXPECT_EQ(CustomShortcutModel::from(superAltS), CustomShortcutModel::defaultScratchpad());

    // The event's text is the control character U+0013, so it cannot supply the label or the key
    // equivalent. The layout entry above gives "s" for this key.
    const QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, 39, 0x73, 0, QString(QChar(0x13)));
    const auto command = CustomShortcutModel::from(ctrlS);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->displayString, "⌘S");
    EXPECT_EQ(command->keyEquivalent, "s");
    EXPECT_EQ(command->keyCode, 1u);

    const QKeyEvent plain(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, 39, 0x73, 0, "s");
    EXPECT_FALSE(CustomShortcutModel::from(plain));
    // Pressing Ctrl by itself already carries the modifier, yet a modifier key alone makes no
    // shortcut.
    const QKeyEvent ctrlAlone(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, 0xffe3, 0, "");
    EXPECT_FALSE(CustomShortcutModel::from(ctrlAlone));
}

TEST(ScratchpadShortcutOptionTest, OnlyTheFiveRawValuesMapToPresets)
{
    EXPECT_EQ(ScratchpadShortcutOption::fromRawValue("controlOptionS")->toCustomShortcut(),
              CustomShortcutModel::defaultScratchpad());
    EXPECT_EQ(ScratchpadShortcutOption::fromRawValue("none")->toCustomShortcut(), CustomShortcutModel::disabled());
    EXPECT_FALSE(ScratchpadShortcutOption::fromRawValue("None"));
    EXPECT_FALSE(ScratchpadShortcutOption::fromRawValue("controlOptionS "));
}

} // namespace
