/*
 * Checks how settings pass between the typed getters and setters of PreferencesManager and the raw
 * entries in `defaults_`. Some tests write raw values and see how they are read; others call
 * setters and then look at the stored entry, the log, the notifications and the calls that reached
 * the fakes. The fixture is rebuilt for each test, but the notification center and the shared
 * trigger key belong to the whole process, so whatever a test registers there has to be taken
 * back.
 */
#include "Base/NotificationCenter.h"
#include "Base/UserDefaults.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "Platform/Testing/FakeActivationPolicy.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeLoginItem.h"
#include "Platform/Testing/FakeSystemSounds.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

class PreferencesManagerTest : public testing::Test {
protected:
    // The constructor body runs once the members exist, so the published address is that of a
    // finished object. The destructor body runs before they are destroyed, so the shared pointer
    // is cleared while its target is still alive.
    PreferencesManagerTest() { DefaultTriggerKey::setShared(&defaultTriggerKey_); }
    ~PreferencesManagerTest() override { DefaultTriggerKey::setShared(nullptr); }

    QStringList messages() const { return log_.messages(QStringLiteral("PreferencesManager")); }

    InMemoryLogStore log_;
    UserDefaults defaults_;
    FakeSystemSounds sounds_;
    FakeLoginItem loginItem_;
    FakeActivationPolicy activationPolicy_;
    FakeKeyboardLayout keyboardLayout_;
    DefaultTriggerKey defaultTriggerKey_{true, keyboardLayout_};
    // Built last, because it takes `defaults_` and `sounds_`; its construction already leaves
    // events in `sounds_`.
    PreferencesManager preferences_{defaults_, sounds_};
};

TEST_F(PreferencesManagerTest, WithoutEntriesEverySettingHasItsDefault)
{
    // Fn is the result because the fixture's default trigger key was built with true; this default
    // depends on the machine, not only on the setting.
    EXPECT_EQ(preferences_.triggerKey(), TriggerKey::fnKey);
    EXPECT_EQ(preferences_.language(), TranscriptionLanguage::automatic());
    EXPECT_EQ(preferences_.whisperModel(), WhisperModelVariant::largeV3Turbo);
    EXPECT_FALSE(preferences_.isTranslateModeEnabled());
    EXPECT_FALSE(preferences_.isSmartRewriteEnabled());
    EXPECT_TRUE(preferences_.isSoundFeedbackEnabled());
    EXPECT_FALSE(preferences_.isQuickCopyEnabled());
    EXPECT_FALSE(preferences_.isDockIconVisible());
    EXPECT_FALSE(preferences_.isLaunchAtLoginEnabled());
    EXPECT_EQ(preferences_.scratchpadShortcut(), ScratchpadShortcutOption::controlOptionS);
}

TEST_F(PreferencesManagerTest, StoredTextsReadLenientlyOrFallBack)
{
    // Case and surrounding words do not matter for the trigger key. "option command" names both
    // keys and yields rightOption, so option wins over command; "xyz" names neither and falls back
    // to the default, Fn.
    const struct {
        QString stored;
        TriggerKey key;
    } keys[] = {{"rightOption", TriggerKey::rightOption},    {"Right OPTION", TriggerKey::rightOption},
                {"CMD", TriggerKey::rightCommand},           {"right command", TriggerKey::rightCommand},
                {"option command", TriggerKey::rightOption}, {"xyz", TriggerKey::fnKey}};
    for (const auto& [stored, key] : keys) {
        defaults_.setString(SettingsKeys::triggerKey, stored);
        EXPECT_EQ(preferences_.triggerKey(), key) << stored.toStdString();
    }

    // A language code is matched without regard to case, and the getter hands back the lower-case
    // form. An unknown code means automatic detection, not the last valid choice.
    defaults_.setString(SettingsKeys::language, "DE");
    EXPECT_EQ(preferences_.language().rawValue(), "de");
    defaults_.setString(SettingsKeys::language, "xx");
    EXPECT_EQ(preferences_.language(), TranscriptionLanguage::automatic());

    defaults_.setString(SettingsKeys::whisperModel, "openai_whisper-base");
    EXPECT_EQ(preferences_.whisperModel(), WhisperModelVariant::base);
    // Model names are compared exactly: the same name in other capitals is unknown and gives the
    // default model instead of base.
    defaults_.setString(SettingsKeys::whisperModel, "OpenAI_Whisper-Base");
    EXPECT_EQ(preferences_.whisperModel(), WhisperModelVariant::largeV3Turbo);

    defaults_.setString(SettingsKeys::scratchpadShortcut, "optionS");
    EXPECT_EQ(preferences_.scratchpadShortcut(), ScratchpadShortcutOption::optionS);
    // The shortcut option is case-sensitive too, so "OPTIONS" is not read as optionS but falls
    // back to controlOptionS.
    defaults_.setString(SettingsKeys::scratchpadShortcut, "OPTIONS");
    EXPECT_EQ(preferences_.scratchpadShortcut(), ScratchpadShortcutOption::controlOptionS);
}

TEST_F(PreferencesManagerTest, BooleansReadNumbersAndTextsAsTheSettingsAlwaysHave)
{
    const QString key = SettingsKeys::quickCopy;
    const auto reads = [&] { return preferences_.isQuickCopyEnabled(); };
    // Any type of entry can stand behind a boolean setting. For numbers only zero is false, so 2
    // reads as true.
    defaults_.setInteger(key, 2);
    EXPECT_TRUE(reads());
    defaults_.setDouble(key, 0.0);
    EXPECT_FALSE(reads());
    // A leading t or y in either case is enough for true, as "t" shows. In " +0012" the space, the
    // sign and the zeros are passed over, and the 12 that remains is not zero.
    for (const QString text : {"YES", "true", " +0012", "t"}) {
        defaults_.setString(key, text);
        EXPECT_TRUE(reads()) << text.toStdString();
    }
    // Texts that give neither a yes nor a nonzero number are false, including the empty text, a
    // signed zero and "on".
    for (const QString text : {"no", "", "0", "-0", "false", "on"}) {
        defaults_.setString(key, text);
        EXPECT_FALSE(reads()) << text.toStdString();
    }

    defaults_.setBool(SettingsKeys::soundFeedback, false);
    EXPECT_FALSE(preferences_.isSoundFeedbackEnabled());
    // Sound feedback is on by default, yet an unreadable text turns it off: the default applies
    // only when there is no entry, not when the entry makes no sense. Removing the entry brings
    // the default back.
    defaults_.setString(SettingsKeys::soundFeedback, "nonsense");
    EXPECT_FALSE(preferences_.isSoundFeedbackEnabled());
    defaults_.remove(SettingsKeys::soundFeedback);
    EXPECT_TRUE(preferences_.isSoundFeedbackEnabled());
}

TEST_F(PreferencesManagerTest, EverySetterStoresAndLogsEvenWhenTheValueIsUnchanged)
{
    preferences_.setLanguage(*TranscriptionLanguage::fromRawValue("fr"));
    preferences_.setWhisperModel(WhisperModelVariant::small);
    preferences_.setTranslateModeEnabled(true);
    preferences_.setSmartRewriteEnabled(true);
    preferences_.setSoundFeedbackEnabled(false);
    preferences_.setQuickCopyEnabled(true);
    // The repeated call is intended: it changes nothing in the store but must add a second log
    // line, which the last two expected messages check.
    preferences_.setQuickCopyEnabled(true);
    EXPECT_EQ(defaults_.string(SettingsKeys::language), "fr");
    EXPECT_EQ(defaults_.string(SettingsKeys::whisperModel), "openai_whisper-small");
    EXPECT_EQ(defaults_.boolValue(SettingsKeys::translateMode), true);
    EXPECT_EQ(defaults_.boolValue(SettingsKeys::smartRewrite), true);
    EXPECT_EQ(defaults_.boolValue(SettingsKeys::soundFeedback), false);
    EXPECT_EQ(defaults_.boolValue(SettingsKeys::quickCopy), true);
    // Messages about a chosen value appear with a placeholder, while plain on/off states are
    // logged openly. The list is compared as a whole, so the order and the absence of further
    // messages count as well.
    EXPECT_EQ(messages(), QStringList({"Sprache gespeichert: <private>", "Whisper-Modell gespeichert: <private>",
                                       "Translate-Modus gespeichert: true", "Smart-Rewrite gespeichert: true",
                                       "Sound-Feedback gespeichert: false", "Quick-Copy Badge gespeichert: true",
                                       "Quick-Copy Badge gespeichert: true"}));
}

TEST_F(PreferencesManagerTest, WritingTheTriggerKeyAnnouncesItEveryTime)
{
    std::vector<TriggerKey> announced;
    // The new key travels in the notification's object as a TriggerKey; any_cast throws if another
    // type is sent.
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchTriggerKeyChanged,
        [&](const Notification& notification) { announced.push_back(std::any_cast<TriggerKey>(notification.object)); });
    preferences_.setTriggerKey(TriggerKey::rightOption);
    preferences_.setTriggerKey(TriggerKey::rightOption);
    // The observer captures the local vector by reference, so it must be gone before the test
    // returns; otherwise a later announcement would write into a dead object.
    NotificationCenter::defaultCenter().removeObserver(observer);

    EXPECT_EQ(announced, std::vector<TriggerKey>({TriggerKey::rightOption, TriggerKey::rightOption}));
    EXPECT_EQ(defaults_.string(SettingsKeys::triggerKey), "rightOption");
    EXPECT_EQ(messages().count("TriggerKey gespeichert: <private>"), 2);
}

TEST_F(PreferencesManagerTest, TheDockSettingSwitchesTheActivationPolicy)
{
    preferences_.applyDockIconVisibility();
    preferences_.setDockIconVisible(true);
    preferences_.applyDockIconVisibility();
    // The argument overrides the stored setting, which is still true at this point, so the policy
    // becomes accessory without anything being stored.
    preferences_.applyDockIconVisibility(false);
    preferences_.setDockIconVisible(false);
    using Policy = ActivationPolicy::Policy;
    // The five entries match the five calls in order: apply with the default off, set on, apply
    // the stored on, apply an explicit off, set off. Setters switch the policy at once, even when
    // it is already in force.
    EXPECT_EQ(activationPolicy_.changes, std::vector<Policy>({Policy::accessory, Policy::regular, Policy::regular,
                                                              Policy::accessory, Policy::accessory}));
    EXPECT_EQ(defaults_.boolValue(SettingsKeys::showInDock), false);
    // Five policy changes leave two messages, as many as there were setter calls.
    EXPECT_EQ(messages().count("Dock-Icon Sichtbarkeit: <private>"), 2);
}

TEST_F(PreferencesManagerTest, LaunchAtLoginCallsTheSystemOnlyForAChangeAndLogsItsOutcome)
{
    // Launch at login is already off, so this request must reach neither the system nor the log.
    preferences_.setLaunchAtLoginEnabled(false);
    EXPECT_TRUE(loginItem_.calls.isEmpty());
    EXPECT_TRUE(messages().isEmpty());

    // Only the first of the two calls is a change, hence a single "register" in the expected
    // calls.
    preferences_.setLaunchAtLoginEnabled(true);
    preferences_.setLaunchAtLoginEnabled(true);
    EXPECT_TRUE(preferences_.isLaunchAtLoginEnabled());
    preferences_.setLaunchAtLoginEnabled(false);
    EXPECT_EQ(loginItem_.calls, QStringList({"register", "unregister"}));
    EXPECT_EQ(messages(), QStringList({"Autostart erfolgreich registriert.", "Autostart erfolgreich deaktiviert."}));

    // The item is unregistered here, so switching it on does reach the system and meets the
    // failure. The getter must then still answer false: it follows what was achieved, not what was
    // asked for.
    loginItem_.failure = QStringLiteral("read-only folder");
    preferences_.setLaunchAtLoginEnabled(true);
    EXPECT_FALSE(preferences_.isLaunchAtLoginEnabled());
    EXPECT_EQ(messages().last(), "Fehler bei Autostart-Umschaltung: <private>");
    EXPECT_EQ(log_.entries().back().level, LogLevel::error);
}

TEST_F(PreferencesManagerTest, SoundsPlayFromTheirBeginningOnlyWithSoundFeedbackOn)
{
    // Nothing has been played yet; these volumes were set while the fixture was built. They are
    // cleared so that the next list holds playback alone.
    EXPECT_EQ(sounds_.events(), QStringList({"Pop volume 0.6", "Tink volume 0.7"}));
    sounds_.clearEvents();
    preferences_.playRecordingStart();
    preferences_.playTranscriptionSuccess();
    // Stop comes before play so that a sound still running starts again from its beginning.
    EXPECT_EQ(sounds_.events(), QStringList({"Pop stop", "Pop play", "Tink stop", "Tink play"}));

    sounds_.clearEvents();
    defaults_.setBool(SettingsKeys::soundFeedback, false);
    preferences_.playRecordingStart();
    preferences_.playTranscriptionSuccess();
    EXPECT_TRUE(sounds_.events().isEmpty());

    // An empty set leaves no sound available. The second manager shares `defaults_`, and feedback
    // is switched on again below, so its silence comes from the missing sounds and not from the
    // setting.
    FakeSystemSounds silent{QSet<QString>()};
    PreferencesManager withoutSounds(defaults_, silent);
    defaults_.setBool(SettingsKeys::soundFeedback, true);
    withoutSounds.playRecordingStart();
    EXPECT_TRUE(silent.events().isEmpty());
}

TEST_F(PreferencesManagerTest, TheOlderScratchpadChoiceStoresItsPresetAsTheShortcut)
{
    int announced = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchScratchpadShortcutChanged, [&](const Notification&) { ++announced; });
    // One call has to update both forms of the shortcut, the older option and the custom model,
    // and still announce the change just once.
    preferences_.setScratchpadShortcut(ScratchpadShortcutOption::optionShiftS);
    NotificationCenter::defaultCenter().removeObserver(observer);

    EXPECT_EQ(defaults_.string(SettingsKeys::scratchpadShortcut), "optionShiftS");
    EXPECT_EQ(preferences_.scratchpadCustomShortcut(), CustomShortcutModel::optionShiftS());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(messages().last(), "Scratchpad-Shortcut gespeichert: <private>");
}

} // namespace
