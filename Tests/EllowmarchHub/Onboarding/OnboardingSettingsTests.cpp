/*
 * Exercises OnboardingSettings against a settings file in a temporary folder, a WhisperEngine and
 * a fake keyboard layout. The fixture registers the engine and the default trigger key as shared
 * objects, which is how the settings reach them without being handed either. The tests keep two
 * things apart: the value shown, which falls back to a default while its key is absent, and the
 * value stored, which changes on a commit, a selection or a direct write to the defaults. Change
 * signals and posted notifications are checked without running an event loop, so they have to
 * arrive inside the call that causes them.
 */
#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/TriggerKey.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class OnboardingSettingsTest : public testing::Test {
protected:
    OnboardingSettingsTest()
    {
        WhisperEngine::Environment environment;
        environment.modelsFolder = folder.filePath("models");
        environment.defaults = &defaults;
        engine = WhisperEngine::create(WhisperModelVariant::base, TranscriptionLanguage::english(), environment);
        WhisperEngine::setShared(engine.get());
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    ~OnboardingSettingsTest() override
    {
        // The shared pointers are raw, and the members they point to are destroyed after this
        // body, so both are cleared first. The language override is global too and would otherwise
        // carry over into the next test.
        DefaultTriggerKey::setShared(nullptr);
        WhisperEngine::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
    }

    QTemporaryDir folder;
    InMemoryLogStore log;
    UserDefaults defaults{folder.filePath("settings.json")};
    std::shared_ptr<WhisperEngine> engine;
    FakeKeyboardLayout keyboardLayout;
    // With true the default key is Fn; with false it depends on the layout. It uses
    // keyboardLayout, which therefore has to be declared before it.
    DefaultTriggerKey defaultTriggerKey{true, keyboardLayout};
};

TEST_F(OnboardingSettingsTest, DefaultsStandWhileTheKeysAreAbsentAndAreNotWritten)
{
    // Both tags reduce to the one language "de", so there is a single suggestion and it becomes
    // the default instead of "auto".
    PreferredLanguages::setOverride(QStringList{"de-DE", "de-AT"});
    OnboardingSettings settings(defaults);
    EXPECT_EQ(settings.triggerKeyRaw(), "fn");
    EXPECT_EQ(settings.languageRaw(), "de");
    EXPECT_FALSE(defaults.contains(SettingsKeys::triggerKey));
    EXPECT_FALSE(defaults.contains(SettingsKeys::language));
}

TEST_F(OnboardingSettingsTest, WithoutFnTheKeyShownFollowsTheLayoutWithoutBeingWritten)
{
    DefaultTriggerKey withoutFn(false, keyboardLayout);
    DefaultTriggerKey::setShared(&withoutFn);
    OnboardingSettings settings(defaults);
    QSignalSpy changes(&settings, &OnboardingSettings::triggerKeyRawChanged);
    EXPECT_EQ(settings.triggerKeyRaw(), "rightOption");
    // The settings object already exists, so the new default has to reach it through the layout
    // change: "rightOption" becomes "rightCommand", with one signal.
    keyboardLayout.switchLayout(true);
    EXPECT_EQ(settings.triggerKeyRaw(), "rightCommand");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(defaults.contains(SettingsKeys::triggerKey));
}

TEST_F(OnboardingSettingsTest, CommittingStoresTheLanguageAndSetsItInTheEngine)
{
    struct Case {
        QStringList preferred;
        std::optional<QString> stored;
        QString expected;
    };
    // One suggested language is committed as itself, two give "auto". A stored value wins over the
    // suggestions: "xx" is no known language and ends as "auto", while "DE" is normalised to "de"
    // before it is written back.
    const Case cases[] = {
        {{"de-DE", "de-AT"}, std::nullopt, "de"},
        {{"de-DE", "en-US"}, std::nullopt, "auto"},
        {{"en-US"}, QString("xx"), "auto"},
        {{"en-US"}, QString("DE"), "de"},
    };
    for (const Case& c : cases) {
        PreferredLanguages::setOverride(c.preferred);
        if (c.stored)
            defaults.setString(SettingsKeys::language, *c.stored);
        else
            defaults.remove(SettingsKeys::language);
        // Puts the engine back to English before each row. Two neighbouring rows expect "auto", so
        // without this the second could pass on what the first left behind.
        engine->setLanguage(TranscriptionLanguage::english());
        OnboardingSettings settings(defaults);
        settings.commitLanguage();
        EXPECT_EQ(defaults.string(SettingsKeys::language), c.expected) << c.preferred.join(u',').toStdString();
        EXPECT_EQ(engine->currentLanguage().rawValue(), c.expected) << c.preferred.join(u',').toStdString();
    }
}

TEST_F(OnboardingSettingsTest, ValuesWrittenElsewhereShowAtOnce)
{
    OnboardingSettings settings(defaults);
    QSignalSpy triggerKey(&settings, &OnboardingSettings::triggerKeyRawChanged);
    QSignalSpy language(&settings, &OnboardingSettings::languageRawChanged);
    defaults.setString(SettingsKeys::triggerKey, "rightOption");
    defaults.setString(SettingsKeys::language, "fr");
    EXPECT_EQ(triggerKey.count(), 1);
    EXPECT_EQ(language.count(), 1);
    EXPECT_EQ(settings.triggerKeyRaw(), "rightOption");
    EXPECT_EQ(settings.languageRaw(), "fr");
}

TEST_F(OnboardingSettingsTest, ChoosingATriggerKeyStoresItAndTellsTheShellEveryTime)
{
    OnboardingSettings settings(defaults);
    std::vector<TriggerKey> posted;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchTriggerKeyChanged, [&posted](const Notification& notification) {
            // The cast throws if the notification carries anything but a TriggerKey, so the
            // payload type is checked along with the value.
            posted.push_back(std::any_cast<TriggerKey>(notification.object));
        });
    settings.selectTriggerKey("rightCommand");
    // Choosing the key that is already stored still posts, hence three notifications for two
    // different keys.
    settings.selectTriggerKey("rightCommand");
    settings.selectTriggerKey("rightOption");
    // The observer writes to a local vector through a reference, and the center outlives this
    // test, so it has to be removed before the vector goes.
    NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(defaults.string(SettingsKeys::triggerKey), "rightOption");
    EXPECT_EQ(posted,
              (std::vector<TriggerKey>{TriggerKey::rightCommand, TriggerKey::rightCommand, TriggerKey::rightOption}));
}

} // namespace
