#include "SystemIntegration/AppContextDetector.h"

#include "Base/Text.h"

#include <array>
#include <vector>

namespace AppContextDetector {
namespace {

enum class Scope { Both, IdentifierOnly, NameOnly };

struct Keyword {
    const char* text;
    Scope scope = Scope::Both;
};

struct Row {
    const QString& preset;
    std::vector<Keyword> keywords;
};

// Walked keyword by keyword across both strings, so an earlier row always wins,
// whichever of the two strings its keyword was found in.
const std::array<Row, 4>& table()
{
    static const std::array<Row, 4> rows{{
        {casualChat,
         {{"slack"}, {"whatsapp"}, {"signal"}, {"telegram"}, {"discord"}, {"threema"}, {"element"},
          {"matrix"}, {"teams"}, {"skype"}, {"messages", Scope::IdentifierOnly},
          {"nachrichten", Scope::NameOnly}, {"beeper"}, {"session"}, {"zulip"}, {"mattermost"}}},
        {codeTechnical,
         {{"ghostty"}, {"terminal"}, {"iterm"}, {"warp"}, {"alacritty"}, {"kitty"}, {"wezterm"},
          {"hyper"}, {"xcode"}, {"vscode", Scope::IdentifierOnly}, {"code", Scope::NameOnly},
          {"cursor"}, {"zed"}, {"sublime"}, {"jetbrains", Scope::IdentifierOnly},
          {"idea", Scope::IdentifierOnly}, {"pycharm", Scope::IdentifierOnly},
          {"webstorm", Scope::IdentifierOnly}, {"clion", Scope::IdentifierOnly},
          {"rider", Scope::IdentifierOnly}, {"goland", Scope::IdentifierOnly},
          {"rustrover", Scope::IdentifierOnly}, {"android.studio", Scope::IdentifierOnly},
          {"android studio", Scope::NameOnly}, {"nova"}}},
        {formalEmail,
         {{"mail"}, {"outlook"}, {"thunderbird"}, {"spark"}, {"superhuman"}, {"mimestream"}, {"pages"},
          {"word"}, {"keynote"}, {"powerpoint"}, {"libreoffice"}}},
        {structuredNotes,
         {{"notes", Scope::IdentifierOnly}, {"notizen", Scope::NameOnly}, {"obsidian"}, {"notion"},
          {"bear"}, {"craft"}, {"logseq"}, {"anytype"}, {"roam"}, {"linear"}, {"jira"}, {"confluence"},
          {"trello"}, {"asana"}, {"freeform"}, {"things"}, {"todoist"}}},
    }};
    return rows;
}

bool found(const Keyword& keyword, const QString& identifier, const QString& name)
{
    const QString text = QString::fromUtf8(keyword.text);
    if (keyword.scope != Scope::NameOnly && identifier.contains(text))
        return true;
    return keyword.scope != Scope::IdentifierOnly && name.contains(text);
}

} // namespace

QString resolvePreset(const std::optional<QString>& bundleId, const std::optional<QString>& appName)
{
    const QString identifier = Text::lowercased(bundleId.value_or(QString()));
    const QString name = Text::lowercased(appName.value_or(QString()));
    for (const Row& row : table()) {
        for (const Keyword& keyword : row.keywords) {
            if (found(keyword, identifier, name))
                return row.preset;
        }
    }
    return standard;
}

} // namespace AppContextDetector
