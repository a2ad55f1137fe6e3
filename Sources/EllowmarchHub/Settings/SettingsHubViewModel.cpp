/*
 * Reads and writes the hub's settings without keeping copies: getters ask the user defaults at
 * each call and supply a fallback, setters write there, and some also pass the value on to the
 * speech engine or the activation policy. Changes reported by UserDefaults are narrowed to the
 * watched keys and sent on as settingChanged, on which a card reads the getters again. Launch at
 * login stands apart: its state is the login item's status, announced by launchAtLoginChanged.
 */
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"

#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/Trace.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "Platform/ActivationPolicy.h"
#include "Platform/LoginItem.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/TriggerKey.h"

using namespace Qt::StringLiterals;

namespace {

// The keys whose changes are sent on. A new setting that the cards should follow must be added
// here, or a change to it goes unnoticed until something else causes a refresh.
const QStringList observedKeys = {
    SettingsKeys::triggerKey,    SettingsKeys::language,     SettingsKeys::showInDock,    SettingsKeys::quickCopy,
    SettingsKeys::soundFeedback, SettingsKeys::whisperModel, SettingsKeys::translateMode, SettingsKeys::smartRewrite,
};

} // namespace

// Both references are kept, so the defaults and the engine must outlive this object.
SettingsHubViewModel::SettingsHubViewModel(UserDefaults& defaults, SpeechEngineControl& engine, QObject* parent)
    : QObject(parent), defaults_(defaults), engine_(engine)
{
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        if (observedKeys.contains(key))
            emit settingChanged(key);
    });
}

QString SettingsHubViewModel::triggerKeyRaw() const
{
    return DefaultTriggerKey::shared().selectedRawValue(defaults_);
}

bool SettingsHubViewModel::isTriggerKeySelected(const QString& rawValue) const
{
    return triggerKeyRaw() == rawValue;
}

// Only the function key depends on the machine: it counts as available when it is known to fire.
// Any other value is accepted without a check.
bool SettingsHubViewModel::isTriggerKeyAvailable(const QString& rawValue)
{
    return rawValue != TriggerKey(TriggerKey::fnKey).rawValue() || DefaultTriggerKey::shared().functionKeyFires();
}

void SettingsHubViewModel::chooseTriggerKey(const QString& rawValue)
{
    // Stored before the notification goes out, so that a listener reading the setting already
    // finds the new key.
    defaults_.setString(SettingsKeys::triggerKey, rawValue);
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchTriggerKeyChanged,
                                             TriggerKey::fromRawValue(rawValue));
}

// Gives the stored text unchecked, even when it names no known language. isLanguageSelected
// compares with this, so an unknown value marks no language as selected, while languageSelection
// turns it into automatic and always has a row to show.
QString SettingsHubViewModel::selectedLanguageRaw() const
{
    return defaults_.string(SettingsKeys::language).value_or(TranscriptionLanguage::automatic().rawValue());
}

QString SettingsHubViewModel::languageSelection() const
{
    return TranscriptionLanguage::fromRawValue(selectedLanguageRaw())
        .value_or(TranscriptionLanguage::automatic())
        .rawValue();
}

void SettingsHubViewModel::setLanguageSelection(const QString& rawValue)
{
    defaults_.setString(SettingsKeys::language, rawValue);
    // The text is stored in any case, but the engine is told only when it names a known language.
    // chooseLanguage needs no such check, since it is given a language.
    if (const auto language = TranscriptionLanguage::fromRawValue(rawValue))
        engine_.setLanguage(*language);
}

bool SettingsHubViewModel::isLanguageSelected(const TranscriptionLanguage& language) const
{
    return selectedLanguageRaw() == language.rawValue();
}

void SettingsHubViewModel::chooseLanguage(const TranscriptionLanguage& language)
{
    defaults_.setString(SettingsKeys::language, language.rawValue());
    engine_.setLanguage(language);
}

// Builds the picker from top to bottom: automatic, a separator, the suggested languages under
// their header, then the rest. With two suggestions, rows 0 and 1 are automatic and the separator,
// 2 the header, 3 and 4 the suggestions, 5 the second header, and the rest start at 6. Without
// suggestions their header is dropped too, and the rest start at 3. Separators and headers carry
// an empty raw value, so the kind must be looked at before a row is used as a choice.
QList<SettingsHubViewModel::LanguageRow> SettingsHubViewModel::languagePickerRows(const QStringList& preferredLanguages)
{
    using Kind = LanguageRow::Kind;
    const TranscriptionLanguage automatic = TranscriptionLanguage::automatic();
    QList<LanguageRow> rows{{Kind::language, automatic.rawValue(), automatic.displayName()}, {Kind::separator, {}, {}}};
    const QList<TranscriptionLanguage> suggested = TranscriptionLanguage::suggested(preferredLanguages);
    if (!suggested.isEmpty()) {
        rows.append({Kind::header, {}, EllowmarchL10n::tr(u"Your Languages"_s, u"Deine Sprachen"_s)});
        for (const TranscriptionLanguage& language : suggested)
            rows.append({Kind::language, language.rawValue(), language.menuTitle()});
    }
    rows.append({Kind::header, {}, EllowmarchL10n::tr(u"All Languages"_s, u"Alle Sprachen"_s)});
    for (const TranscriptionLanguage& language : TranscriptionLanguage::allLanguages()) {
        // A suggested language is left out here, so it does not appear twice.
        if (!suggested.contains(language))
            rows.append({Kind::language, language.rawValue(), language.menuTitle()});
    }
    return rows;
}

QString SettingsHubViewModel::languageHelpText()
{
    const QString count = QString::number(TranscriptionLanguage::supportedCodes().size());
    return EllowmarchL10n::tr(u"Auto-Detect recognizes "_s + count
                                  + u" languages automatically. Choose your language for the best accuracy with short "
                                    u"dictations."_s,
                              u"Automatisch erkennen unterstützt "_s + count
                                  + u" Sprachen. Für die beste Genauigkeit bei kurzen Diktaten deine Sprache fest "
                                    u"auswählen."_s);
}

QString SettingsHubViewModel::selectedWhisperModel() const
{
    return defaults_.string(SettingsKeys::whisperModel)
        .value_or(WhisperModelVariant(WhisperModelVariant::largeV3Turbo).rawValue());
}

bool SettingsHubViewModel::isModelSelected(WhisperModelVariant variant) const
{
    return selectedWhisperModel() == variant.rawValue();
}

// Records the choice and then has the engine prepare that model; the selection therefore shows the
// new model without waiting for the outcome.
void SettingsHubViewModel::chooseModel(WhisperModelVariant variant)
{
    defaults_.setString(SettingsKeys::whisperModel, variant.rawValue());
    engine_.prepareModel(variant);
}

// Cuts the name at the first blank followed by a bracket: "Medium (1.5 GB)" gives "Medium". A name
// without one is returned whole.
QString SettingsHubViewModel::modelTitle(const QString& displayName)
{
    return displayName.section(u" ("_s, 0, 0);
}

std::optional<QString> SettingsHubViewModel::modelSecondaryText(const QString& displayName)
{
    if (!displayName.contains(u'('))
        return std::nullopt;
    // The section after the last bracket loses the bracket itself, so it is put back: "Medium (1.5
    // GB)" gives "1.5 GB)" and then "(1.5 GB)".
    return u"("_s + displayName.section(u'(', -1);
}

bool SettingsHubViewModel::isTranslateMode() const
{
    return boolSetting(SettingsKeys::translateMode, false);
}

void SettingsHubViewModel::setTranslateMode(bool enabled)
{
    defaults_.setBool(SettingsKeys::translateMode, enabled);
    // The engine works with a mode, not a flag, so the Boolean is translated for it after being
    // stored.
    engine_.setMode(enabled ? TranscriptionMode::translate : TranscriptionMode::transcribe);
}

bool SettingsHubViewModel::isSmartRewrite() const
{
    return boolSetting(SettingsKeys::smartRewrite, false);
}

void SettingsHubViewModel::setSmartRewrite(bool enabled)
{
    defaults_.setBool(SettingsKeys::smartRewrite, enabled);
}

bool SettingsHubViewModel::isQuickCopyEnabled() const
{
    return boolSetting(SettingsKeys::quickCopy, false);
}

void SettingsHubViewModel::setQuickCopyEnabled(bool enabled)
{
    defaults_.setBool(SettingsKeys::quickCopy, enabled);
}

bool SettingsHubViewModel::isSoundFeedbackEnabled() const
{
    // Sound feedback is on until the user turns it off; the other Boolean settings here are off
    // when nothing is stored.
    return boolSetting(SettingsKeys::soundFeedback, true);
}

void SettingsHubViewModel::setSoundFeedbackEnabled(bool enabled)
{
    defaults_.setBool(SettingsKeys::soundFeedback, enabled);
}

bool SettingsHubViewModel::isDockIconVisible() const
{
    return boolSetting(SettingsKeys::showInDock, false);
}

void SettingsHubViewModel::setDockIconVisible(bool visible)
{
    defaults_.setBool(SettingsKeys::showInDock, visible);
    // Applied at once as well as stored, so the change does not wait for a restart.
    ActivationPolicy::shared().setPolicy(visible ? ActivationPolicy::Policy::regular
                                                 : ActivationPolicy::Policy::accessory);
}

bool SettingsHubViewModel::isLaunchAtLoginEnabled() const
{
    return LoginItem::shared().status() == LoginItem::Status::enabled;
}

void SettingsHubViewModel::setLaunchAtLoginEnabled(bool enabled)
{
    LoginItem& item = LoginItem::shared();
    // Registers or unregisters only when the actual state differs from the wanted one; asking for
    // the present state changes nothing.
    if ((item.status() == LoginItem::Status::enabled) != enabled) {
        if (const auto failure = enabled ? item.registerMainApp() : item.unregisterMainApp())
            Trace::line(u"Autostart-Fehler: "_s + *failure);
    }
    // Sent after success, failure and no change alike, because the switch has already moved and
    // must be set back to the real status if the attempt failed.
    emit launchAtLoginChanged();
}

// A Boolean as stored, or a number as non-zero, as the system's settings read them.
bool SettingsHubViewModel::boolSetting(const QString& key, bool absent) const
{
    // The Boolean is tried first, then the number: a stored 0 reads as false, 1 or 0.5 as true.
    // The caller's default applies only when neither reading gives a value, so a stored false is
    // never overridden by it.
    if (const auto value = defaults_.boolValue(key))
        return *value;
    if (const auto number = defaults_.doubleValue(key))
        return *number != 0;
    return absent;
}
