#pragma once

#include "LocalInference/TranscriptionLanguage.h"
#include "LocalInference/WhisperModelVariant.h"

#include <QObject>
#include <QStringList>
#include <optional>

class SpeechEngineControl;
class UserDefaults;

// The settings of the settings tab, read live from the user defaults with the defaults the
// rest of the program assumes for an absent key. Nothing is written until the user changes
// a control; each change is stored at once and handed to the service that keeps a copy.
// A key written elsewhere (status menu, onboarding, preferences) is announced through
// settingChanged, so the view redraws without writing anything back. Main thread.
class SettingsHubViewModel : public QObject {
    Q_OBJECT

public:
    // A row of the language picker.
    struct LanguageRow {
        enum class Kind { language, separator, header };
        Kind kind = Kind::language;
        QString rawValue; // languages only
        QString title;
        bool operator==(const LanguageRow&) const = default;
    };

    SettingsHubViewModel(UserDefaults& defaults, SpeechEngineControl& engine, QObject* parent = nullptr);

    // Trigger key: the stored raw value, else that of the key that applies while none is
    // stored (DefaultTriggerKey); marked only where it equals a key's exactly.
    QString triggerKeyRaw() const;
    bool isTriggerKeySelected(const QString& rawValue) const;
    // Fn is offered only where it can start a dictation; X11 never reports it.
    static bool isTriggerKeyAvailable(const QString& rawValue);
    // Stores the raw value and announces the key with ellowMarchTriggerKeyChanged.
    void chooseTriggerKey(const QString& rawValue);

    // Language: the stored raw value; the picker shows "auto" for one the engine refuses.
    QString selectedLanguageRaw() const;
    QString languageSelection() const;
    void setLanguageSelection(const QString& rawValue);
    bool isLanguageSelected(const TranscriptionLanguage& language) const;
    void chooseLanguage(const TranscriptionLanguage& language);
    // Auto-Detect, a separator, the user's own languages when any is supported, then all others.
    static QList<LanguageRow> languagePickerRows(const QStringList& preferredLanguages);
    static QString languageHelpText();

    // Speech model: marked only where the stored raw value equals the variant's exactly.
    QString selectedWhisperModel() const;
    bool isModelSelected(WhisperModelVariant variant) const;
    // Stores the variant and asks the engine to prepare it.
    void chooseModel(WhisperModelVariant variant);
    // A display name's title (before " (") and its parenthesised rest.
    static QString modelTitle(const QString& displayName);
    static std::optional<QString> modelSecondaryText(const QString& displayName);

    bool isTranslateMode() const;
    void setTranslateMode(bool enabled);
    bool isSmartRewrite() const;
    void setSmartRewrite(bool enabled);
    bool isQuickCopyEnabled() const;
    void setQuickCopyEnabled(bool enabled);
    bool isSoundFeedbackEnabled() const;
    void setSoundFeedbackEnabled(bool enabled);
    bool isDockIconVisible() const;
    // Also switches the activation policy.
    void setDockIconVisible(bool visible);
    // The system's login item, read anew on every call.
    bool isLaunchAtLoginEnabled() const;
    // Registers or unregisters when the state differs; a failure is one line on standard
    // output, and the state then reads as the system reports it.
    void setLaunchAtLoginEnabled(bool enabled);

signals:
    // One of the keys above was written, by this model or anyone else.
    void settingChanged(const QString& key);
    // After every call to change the login item, whatever its outcome, so a view shows the
    // system's state again.
    void launchAtLoginChanged();

private:
    bool boolSetting(const QString& key, bool absent) const;

    UserDefaults& defaults_;
    SpeechEngineControl& engine_;
};
