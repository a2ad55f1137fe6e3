/*
 * Connects the wizard to the stored trigger key and language. The getters ask the defaults on
 * every call and the signals carry no value, so a listener reads again when told of a change.
 * Writes also reach the part that acts on them: the speech engine directly, the trigger key's
 * listeners by notification.
 */
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"

#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "LocalInference/WhisperEngine.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/TriggerKey.h"

OnboardingSettings::OnboardingSettings(UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      defaultLanguageRaw_(OnboardingSteps::defaultLanguageRaw(PreferredLanguages::current()))
{
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::triggerKey)
            emit triggerKeyRawChanged();
        else if (key == SettingsKeys::language)
            emit languageRawChanged();
    });
    // While no key is stored, the effective one can change with the keyboard layout and without
    // any write, so that change is reported as well.
    connect(&DefaultTriggerKey::shared(), &DefaultTriggerKey::changed, this, &OnboardingSettings::triggerKeyRawChanged);
}

QString OnboardingSettings::triggerKeyRaw() const
{
    return DefaultTriggerKey::shared().selectedRawValue(defaults_);
}

QString OnboardingSettings::languageRaw() const
{
    return defaults_.string(SettingsKeys::language).value_or(defaultLanguageRaw_);
}

void OnboardingSettings::applyLanguage(const TranscriptionLanguage& language)
{
    defaults_.setString(SettingsKeys::language, language.rawValue());
    WhisperEngine::shared().setLanguage(language);
}

void OnboardingSettings::commitLanguage()
{
    // Storing the parsed language also replaces an unreadable stored value with automatic
    // detection.
    applyLanguage(OnboardingSteps::languageFromRaw(languageRaw()));
}

void OnboardingSettings::selectTriggerKey(const QString& triggerKeyRaw)
{
    // Stored before the notification goes out, so a listener that reads the defaults already finds
    // the new key.
    defaults_.setString(SettingsKeys::triggerKey, triggerKeyRaw);
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchTriggerKeyChanged,
                                             TriggerKey::fromRawValue(triggerKeyRaw));
}
