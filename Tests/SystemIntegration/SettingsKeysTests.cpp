/*
 * Pins the text of each listed settings key by comparing it with a literal written out here, so a
 * changed string shows up as a failed comparison.
 */
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

// Settings files of earlier versions hold these names; a renamed key silently loses the
// user's setting.
TEST(SettingsKeys, KeepTheNamesStoredSettingsFilesUse)
{
    // The list is kept by hand, so a new key needs a row of its own or it goes unchecked. The
    // first member is a reference, which lets a QString key be compared in place without a copy.
    const std::pair<const QString&, const char*> cases[] = {
        {SettingsKeys::triggerKey, "ellowmarch_trigger_key"},
        {SettingsKeys::language, "ellowmarch_language"},
        {SettingsKeys::whisperModel, "ellowmarch_whisper_model"},
        {SettingsKeys::translateMode, "ellowmarch_translate_mode"},
        {SettingsKeys::smartRewrite, "ellowmarch_smart_rewrite"},
        {SettingsKeys::soundFeedback, "ellowmarch_sound_feedback"},
        {SettingsKeys::quickCopy, "ellowmarch_quick_copy"},
        {SettingsKeys::showInDock, "ellowmarch_show_in_dock"},
        {SettingsKeys::onboardingCompleted, "ellowmarch_onboarding_completed"},
        {SettingsKeys::scratchpadShortcut, "ellowmarch_scratchpad_shortcut"},
        {SettingsKeys::scratchpadCustomShortcut, "ellowmarch_scratchpad_custom_shortcut"},
        {SettingsKeys::scratchpadCustomDisplay, "ellowmarch_scratchpad_custom_display"},
        {SettingsKeys::scratchpadContent, "ellowmarch_scratchpad_content"},
        {SettingsKeys::appBlacklist, "ellowmarch_app_blacklist"},
        {SettingsKeys::personalDictionary, "ellowmarch_personal_dictionary"},
        {SettingsKeys::recentDetectedLanguages, "ellowmarch_recent_detected_languages"},
        {SettingsKeys::hudPositionX, "ellowmarch_hud_pos_x"},
        {SettingsKeys::hudPositionY, "ellowmarch_hud_pos_y"},
        {SettingsKeys::updateLastCheck, "ellowmarch_update_last_check"},
        {SettingsKeys::updateSkippedVersion, "ellowmarch_update_skipped_version"},
    };
    // The whole name counts, prefix and case included: hudPositionX has to hold
    // ellowmarch_hud_pos_x, whatever the constant itself is called.
    for (const auto& [key, stored] : cases)
        EXPECT_EQ(key, QString::fromLatin1(stored));
}

} // namespace
