/*
 * Keeps the program's main settings in the user defaults and turns the raw entries into typed
 * values. The getters hold no copy of a setting but read the store on each call, so a value
 * written elsewhere shows at once, and an absent or unknown entry falls back to a default. The
 * setters write first and log afterwards; the trigger key is also posted as a notification and the
 * Dock setting applied to the activation policy. Launch at login bypasses the store and asks the
 * system. The feedback sounds are loaded once on construction and share one play helper, which
 * checks the setting each time.
 */
#include "EllowmarchApp/PreferencesManager.h"

#include "Base/NotificationCenter.h"
#include "Base/SharedInstance.h"
#include "Base/UserDefaults.h"
#include "Platform/ActivationPolicy.h"
#include "Platform/LoginItem.h"
#include "Platform/SystemSounds.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

namespace {

// Null when the system has no sound of that name, which play() takes as silence. The volume is set
// here once and not again when the sound is played.
std::unique_ptr<SystemSound> loadSound(SystemSounds& sounds, const QString& name, double volume)
{
    std::unique_ptr<SystemSound> sound = sounds.named(name);
    if (sound)
        sound->setVolume(volume);
    return sound;
}

// Skips blanks, then at most one sign, then zeros, and judges the first character left. " +007"
// gets to the 7 and is true, "0yes" gets to the y and is true, "-0" runs out and is false, and
// "on" is false because of its o. The order of the skips matters: "0 1" stops at the blank after
// the zero and is false.
bool textReadsTrue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    // Empty text and plain zeros end here, before text[i] would be read past the end.
    if (i == text.size())
        return false;
    const QChar first = text[i];
    return first == u'Y' || first == u'y' || first == u'T' || first == u't' || (first >= u'1' && first <= u'9');
}

} // namespace

PreferencesManager::PreferencesManager(UserDefaults& defaults, SystemSounds& sounds)
    : defaults_(defaults),
      startSound_(loadSound(sounds, QStringLiteral("Pop"), 0.6)),
      successSound_(loadSound(sounds, QStringLiteral("Tink"), 0.7))
{
}

PreferencesManager& PreferencesManager::shared()
{
    return SharedInstance<PreferencesManager>::getOrMake(
        [] { return new PreferencesManager(UserDefaults::standard(), SystemSounds::shared()); });
}

void PreferencesManager::setShared(PreferencesManager* preferences)
{
    SharedInstance<PreferencesManager>::install(preferences);
}

bool PreferencesManager::booleanReading(const UserDefaults& defaults, const QString& key)
{
    // The first reading that gives a value decides, so a number 0 is false without the text being
    // tried.
    if (const auto value = defaults.boolValue(key))
        return *value;
    if (const auto number = defaults.doubleValue(key))
        return *number != 0;
    if (const auto text = defaults.string(key))
        return textReadsTrue(*text);
    return false;
}

TriggerKey PreferencesManager::triggerKey() const
{
    return DefaultTriggerKey::shared().inForce(defaults_);
}

void PreferencesManager::setTriggerKey(TriggerKey key)
{
    // Stored before it is posted, so an observer that answers by asking triggerKey() reads the new
    // key.
    defaults_.setString(SettingsKeys::triggerKey, key.rawValue());
    logger_.info(QStringLiteral("TriggerKey gespeichert: %1"), {key.rawValue()});
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchTriggerKeyChanged, key);
}

TranscriptionLanguage PreferencesManager::language() const
{
    const auto stored = defaults_.string(SettingsKeys::language);
    // A stored text that names no known language gives nullopt just as a missing one does, so both
    // end as automatic.
    const auto language = stored ? TranscriptionLanguage::fromRawValue(*stored) : std::nullopt;
    return language.value_or(TranscriptionLanguage::automatic());
}

void PreferencesManager::setLanguage(const TranscriptionLanguage& language)
{
    defaults_.setString(SettingsKeys::language, language.rawValue());
    logger_.info(QStringLiteral("Sprache gespeichert: %1"), {language.rawValue()});
}

WhisperModelVariant PreferencesManager::whisperModel() const
{
    return WhisperModelVariant::chosen(defaults_);
}

void PreferencesManager::setWhisperModel(WhisperModelVariant variant)
{
    defaults_.setString(SettingsKeys::whisperModel, variant.rawValue());
    logger_.info(QStringLiteral("Whisper-Modell gespeichert: %1"), {variant.rawValue()});
}

bool PreferencesManager::isTranslateModeEnabled() const
{
    return booleanReading(defaults_, SettingsKeys::translateMode);
}

void PreferencesManager::setTranslateModeEnabled(bool enabled)
{
    defaults_.setBool(SettingsKeys::translateMode, enabled);
    logger_.info(QStringLiteral("Translate-Modus gespeichert: %1"), {enabled});
}

bool PreferencesManager::isSmartRewriteEnabled() const
{
    return booleanReading(defaults_, SettingsKeys::smartRewrite);
}

void PreferencesManager::setSmartRewriteEnabled(bool enabled)
{
    defaults_.setBool(SettingsKeys::smartRewrite, enabled);
    logger_.info(QStringLiteral("Smart-Rewrite gespeichert: %1"), {enabled});
}

bool PreferencesManager::isSoundFeedbackEnabled() const
{
    // The one Boolean here that is on by default: contains() makes a missing entry true, where
    // booleanReading() alone would give false. An entry that exists but cannot be read still
    // counts as off.
    return !defaults_.contains(SettingsKeys::soundFeedback) || booleanReading(defaults_, SettingsKeys::soundFeedback);
}

void PreferencesManager::setSoundFeedbackEnabled(bool enabled)
{
    defaults_.setBool(SettingsKeys::soundFeedback, enabled);
    logger_.info(QStringLiteral("Sound-Feedback gespeichert: %1"), {enabled});
}

bool PreferencesManager::isQuickCopyEnabled() const
{
    return booleanReading(defaults_, SettingsKeys::quickCopy);
}

void PreferencesManager::setQuickCopyEnabled(bool enabled)
{
    defaults_.setBool(SettingsKeys::quickCopy, enabled);
    logger_.info(QStringLiteral("Quick-Copy Badge gespeichert: %1"), {enabled});
}

bool PreferencesManager::isDockIconVisible() const
{
    return booleanReading(defaults_, SettingsKeys::showInDock);
}

void PreferencesManager::setDockIconVisible(bool visible)
{
    defaults_.setBool(SettingsKeys::showInDock, visible);
    applyDockIconVisibility(visible);
    logger_.info(QStringLiteral("Dock-Icon Sichtbarkeit: %1"),
                 {visible ? QStringLiteral("Sichtbar") : QStringLiteral("Ausgeblendet")});
}

bool PreferencesManager::isLaunchAtLoginEnabled() const
{
    return LoginItem::shared().status() == LoginItem::Status::enabled;
}

void PreferencesManager::setLaunchAtLoginEnabled(bool enabled)
{
    LoginItem& item = LoginItem::shared();
    // Nothing is done when the registration already stands as wanted. A status other than enabled
    // counts as off, so turning off from such a status makes no call to the system. A failure
    // below is only logged; isLaunchAtLoginEnabled() asks the system again and so shows the real
    // state.
    if ((item.status() == LoginItem::Status::enabled) == enabled)
        return;
    const std::optional<QString> failure = enabled ? item.registerMainApp() : item.unregisterMainApp();
    if (failure)
        logger_.error(QStringLiteral("Fehler bei Autostart-Umschaltung: %1"), {*failure});
    else if (enabled)
        logger_.info(QStringLiteral("Autostart erfolgreich registriert."));
    else
        logger_.info(QStringLiteral("Autostart erfolgreich deaktiviert."));
}

CustomShortcutModel PreferencesManager::scratchpadCustomShortcut() const
{
    return CustomShortcutModel::loadCurrent(defaults_);
}

void PreferencesManager::setScratchpadCustomShortcut(const CustomShortcutModel& shortcut)
{
    shortcut.save(defaults_);
    logger_.info(QStringLiteral("Benutzerdefiniertes Scratchpad-Shortcut gespeichert: %1"), {shortcut.displayString});
}

ScratchpadShortcutOption PreferencesManager::scratchpadShortcut() const
{
    const auto stored = defaults_.string(SettingsKeys::scratchpadShortcut);
    const auto option = stored ? ScratchpadShortcutOption::fromRawValue(*stored) : std::nullopt;
    return option.value_or(ScratchpadShortcutOption::controlOptionS);
}

void PreferencesManager::setScratchpadShortcut(ScratchpadShortcutOption option)
{
    defaults_.setString(SettingsKeys::scratchpadShortcut, option.rawValue());
    // Saves the option's key combination as the custom shortcut too, because the status menu takes
    // its shortcut from scratchpadCustomShortcut(). The custom setter does not write the option
    // back, so the two entries can differ afterwards.
    option.toCustomShortcut().save(defaults_);
    logger_.info(QStringLiteral("Scratchpad-Shortcut gespeichert: %1"), {option.rawValue()});
}

void PreferencesManager::applyDockIconVisibility(std::optional<bool> visible) const
{
    // The argument of value_or() is evaluated in any case, so the stored setting is read even when
    // a value was given, but then it has no effect.
    ActivationPolicy::shared().setPolicy(visible.value_or(isDockIconVisible()) ? ActivationPolicy::Policy::regular
                                                                               : ActivationPolicy::Policy::accessory);
}

void PreferencesManager::playRecordingStart() const
{
    play(startSound_.get());
}

void PreferencesManager::playTranscriptionSuccess() const
{
    play(successSound_.get());
}

void PreferencesManager::play(SystemSound* sound) const
{
    if (!sound || !isSoundFeedbackEnabled())
        return;
    // A sound still running from the last call starts over instead of playing on.
    sound->stop();
    sound->play();
}
