#pragma once

#include "LocalInference/TranscriptionLanguage.h"

#include <QObject>
#include <QString>

class UserDefaults;

// The two settings the wizard edits, bound live to the user defaults: a value written
// elsewhere (the status menu, the settings tab) shows at once. Reading writes nothing;
// the defaults stand only while a key is absent, and the trigger key's follows the
// keyboard layout (DefaultTriggerKey). Main thread.
class OnboardingSettings : public QObject {
    Q_OBJECT

public:
    // The language's default is worked out once, from the preferred languages of now.
    explicit OnboardingSettings(UserDefaults& defaults, QObject* parent = nullptr);

    QString triggerKeyRaw() const;
    QString languageRaw() const;
    // Stores the language and hands it to the speech engine.
    void applyLanguage(const TranscriptionLanguage& language);
    // Stores the language as the wizard holds it, read leniently, so the key exists from
    // now on even when the user chose nothing.
    void commitLanguage();
    // Stores one of the three keys exactly as given and tells the dictation controller,
    // which listens for the new key at once. Choosing the stored key again tells it again.
    void selectTriggerKey(const QString& triggerKeyRaw);

signals:
    void triggerKeyRawChanged();
    void languageRawChanged();

private:
    UserDefaults& defaults_;
    QString defaultLanguageRaw_;
};
