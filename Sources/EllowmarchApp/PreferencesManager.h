#pragma once

#include "Base/Logger.h"
#include "LocalInference/TranscriptionLanguage.h"
#include "LocalInference/WhisperModelVariant.h"
#include "Platform/SystemSound.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/ScratchpadShortcutOption.h"
#include "SystemIntegration/TriggerKey.h"

#include <memory>
#include <optional>

class SystemSounds;
class UserDefaults;

// The shell's typed view of the main settings: each getter reads the user defaults anew
// (the settings view and the onboarding write the same keys), an absent or unreadable entry
// gives its fixed default, and each setter stores, performs the change's side effect and
// logs. Also plays the two feedback sounds. Main thread.
class PreferencesManager {
public:
    // Loads the two sounds ("Pop" at 0.6, "Tink" at 0.7); one the system lacks stays silent.
    PreferencesManager(UserDefaults& defaults, SystemSounds& sounds);

    // Made on first use over the standard user defaults and the system's sounds, unless a
    // test installed its own (nullptr restores the default).
    static PreferencesManager& shared();
    static void setShared(PreferencesManager* preferences);

    UserDefaults& defaults() const { return defaults_; }

    // The stored key, else the one that applies while none is stored (DefaultTriggerKey).
    TriggerKey triggerKey() const;
    // Also announces the key with ellowMarchTriggerKeyChanged.
    void setTriggerKey(TriggerKey key);
    TranscriptionLanguage language() const;
    void setLanguage(const TranscriptionLanguage& language);
    WhisperModelVariant whisperModel() const;
    void setWhisperModel(WhisperModelVariant variant);
    bool isTranslateModeEnabled() const;
    void setTranslateModeEnabled(bool enabled);
    bool isSmartRewriteEnabled() const;
    void setSmartRewriteEnabled(bool enabled);
    bool isSoundFeedbackEnabled() const;
    void setSoundFeedbackEnabled(bool enabled);
    bool isQuickCopyEnabled() const;
    void setQuickCopyEnabled(bool enabled);
    bool isDockIconVisible() const;
    // Also switches the activation policy.
    void setDockIconVisible(bool visible);
    // The system's login-item registration; nothing is stored in the settings.
    bool isLaunchAtLoginEnabled() const;
    void setLaunchAtLoginEnabled(bool enabled);

    CustomShortcutModel scratchpadCustomShortcut() const;
    void setScratchpadCustomShortcut(const CustomShortcutModel& shortcut);
    // The older fixed choice of scratchpad shortcut.
    ScratchpadShortcutOption scratchpadShortcut() const;
    void setScratchpadShortcut(ScratchpadShortcutOption option);

    // Regular for true, accessory for false; none given means the stored setting.
    void applyDockIconVisibility(std::optional<bool> visible = std::nullopt) const;

    // With sound feedback on: stops the sound and plays it from its beginning.
    void playRecordingStart() const;
    void playTranscriptionSuccess() const;

    // Reads an entry as a Boolean the way the settings always have: a Boolean as it is, a
    // number as non-zero, a text that begins (after blanks, a sign and zeros) with Y, T or a
    // digit 1 to 9 in any case as true; anything else, and no entry, as false.
    static bool booleanReading(const UserDefaults& defaults, const QString& key);

private:
    void play(SystemSound* sound) const;

    Logger logger_{QStringLiteral("PreferencesManager")};
    UserDefaults& defaults_;
    std::unique_ptr<SystemSound> startSound_;
    std::unique_ptr<SystemSound> successSound_;
};
