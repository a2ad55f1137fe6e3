#include "SystemIntegration/AppContextDetector.h"

#include <gtest/gtest.h>

namespace {

struct PresetCase {
    std::optional<QString> bundleId;
    std::optional<QString> appName;
    QString preset;
};

TEST(AppContextDetector, KeywordTableInEvaluationOrderWithIdentifierAndNameRestrictions)
{
    const std::vector<PresetCase> cases = {
        {std::nullopt, std::nullopt, "standard"},
        {"", "", "standard"},
        {"com.tinyspeck.slackmacgap", std::nullopt, "casual_chat"},
        {std::nullopt, "Slack", "casual_chat"},
        // An earlier row wins, whichever string holds its keyword.
        {"com.example.mail", "Microsoft Teams", "casual_chat"},
        {"org.gnome.Terminal", "Mail Terminal", "code_technical"},
        // "code" is tested on the name only, "vscode" on the identifier only.
        {"com.example.editor", "Visual Studio Code", "code_technical"},
        {"com.example.code", "Editor", "standard"},
        {"com.microsoft.VSCode", "Editor", "code_technical"},
        // The JetBrains family and android.studio are identifier-only keywords.
        {"com.jetbrains.pycharm", "Editor", "code_technical"},
        {"org.example.app", "PyCharm", "standard"},
        {"org.example.app", "Android Studio", "code_technical"},
        {"com.google.android.studio", "Editor", "code_technical"},
        {"org.example.app", "android.studio", "standard"},
        // "messages" identifier only, "nachrichten" name only.
        {"com.apple.MobileSMS.messages", std::nullopt, "casual_chat"},
        {"org.example.app", "Messages", "standard"},
        {"org.example.app", "Nachrichten", "casual_chat"},
        {"org.example.nachrichten", "Editor", "standard"},
        // Containment is not word-based: "word" is found inside "password".
        {"org.keepassxc.passwordsafe", std::nullopt, "formal_email"},
        {"org.example.app", "LibreOffice Writer", "formal_email"},
        // "notes" identifier only, "notizen" name only.
        {"com.example.notes", "Editor", "structured_notes"},
        {"org.example.app", "Notes", "standard"},
        {"org.example.app", "Notizen", "structured_notes"},
        {"md.obsidian", "Obsidian", "structured_notes"},
        {"org.mozilla.firefox", "Firefox", "standard"},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE((c.bundleId.value_or("<none>") + " / " + c.appName.value_or("<none>")).toStdString());
        EXPECT_EQ(AppContextDetector::resolvePreset(c.bundleId, c.appName), c.preset);
    }
}

} // namespace
