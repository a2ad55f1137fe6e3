#pragma once

#include <QString>

// The names under which the program keeps its settings in UserDefaults. Settings files
// written by every earlier version use these texts: never change one.
namespace SettingsKeys {

inline const QString triggerKey = QStringLiteral("ellowmarch_trigger_key");
inline const QString language = QStringLiteral("ellowmarch_language");
inline const QString whisperModel = QStringLiteral("ellowmarch_whisper_model");
inline const QString translateMode = QStringLiteral("ellowmarch_translate_mode");
inline const QString smartRewrite = QStringLiteral("ellowmarch_smart_rewrite");
inline const QString soundFeedback = QStringLiteral("ellowmarch_sound_feedback");
inline const QString quickCopy = QStringLiteral("ellowmarch_quick_copy");
inline const QString showInDock = QStringLiteral("ellowmarch_show_in_dock");
inline const QString onboardingCompleted = QStringLiteral("ellowmarch_onboarding_completed");

// The older fixed choice of scratchpad shortcut, read when no custom shortcut is stored.
inline const QString scratchpadShortcut = QStringLiteral("ellowmarch_scratchpad_shortcut");
inline const QString scratchpadCustomShortcut = QStringLiteral("ellowmarch_scratchpad_custom_shortcut");
inline const QString scratchpadCustomDisplay = QStringLiteral("ellowmarch_scratchpad_custom_display");
inline const QString scratchpadContent = QStringLiteral("ellowmarch_scratchpad_content");

inline const QString appBlacklist = QStringLiteral("ellowmarch_app_blacklist");
inline const QString personalDictionary = QStringLiteral("ellowmarch_personal_dictionary");
inline const QString recentDetectedLanguages = QStringLiteral("ellowmarch_recent_detected_languages");
inline const QString hudPositionX = QStringLiteral("ellowmarch_hud_pos_x");
inline const QString hudPositionY = QStringLiteral("ellowmarch_hud_pos_y");
inline const QString updateLastCheck = QStringLiteral("ellowmarch_update_last_check");
inline const QString updateSkippedVersion = QStringLiteral("ellowmarch_update_skipped_version");

} // namespace SettingsKeys
