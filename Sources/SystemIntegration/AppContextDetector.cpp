/*
 * Maps an application's identifier and name to a writing style by searching both for known
 * keywords. resolvePreset lowercases the two strings and walks a fixed table of presets, and the
 * first keyword found decides the result. The order of rows is therefore part of the behaviour,
 * and without a hit the standard preset is returned.
 */
#include "SystemIntegration/AppContextDetector.h"

#include "Base/Text.h"

#include <array>
#include <vector>

namespace AppContextDetector {
namespace {

// Limits a keyword to one of the two strings, for words that are telling in an identifier but not
// in a display name, or the reverse.
enum class Scope { both, identifierOnly, nameOnly };

struct Keyword {
    // Has to be lower case, since it is compared case-sensitively with lowercased text.
    const char* text;
    Scope scope = Scope::both;
};

struct Row {
    // A reference, so it must be bound to a string that outlives the static table, as the
    // namespace-level preset constants do.
    const QString& preset;
    std::vector<Keyword> keywords;
};

// Walked keyword by keyword across both strings, so an earlier row always wins,
// whichever of the two strings its keyword was found in.
const std::array<Row, 4>& table()
{
    // clang-format off
    static const std::array<Row, 4> rows{{
        {casualChat,
         {{"slack"}, {"whatsapp"}, {"signal"}, {"telegram"}, {"discord"}, {"threema"}, {"element"},
          {"matrix"}, {"teams"}, {"skype"}, {"messages", Scope::identifierOnly},
          {"nachrichten", Scope::nameOnly}, {"beeper"}, {"session"}, {"zulip"}, {"mattermost"}}},
        {codeTechnical,
         {{"ghostty"}, {"terminal"}, {"iterm"}, {"warp"}, {"alacritty"}, {"kitty"}, {"wezterm"},
          {"hyper"}, {"xcode"}, {"vscode", Scope::identifierOnly}, {"code", Scope::nameOnly},
          {"cursor"}, {"zed"}, {"sublime"}, {"jetbrains", Scope::identifierOnly},
          {"idea", Scope::identifierOnly}, {"pycharm", Scope::identifierOnly},
          {"webstorm", Scope::identifierOnly}, {"clion", Scope::identifierOnly},
          {"rider", Scope::identifierOnly}, {"goland", Scope::identifierOnly},
          {"rustrover", Scope::identifierOnly}, {"android.studio", Scope::identifierOnly},
          {"android studio", Scope::nameOnly}, {"nova"}}},
        {formalEmail,
         {{"mail"}, {"outlook"}, {"thunderbird"}, {"spark"}, {"superhuman"}, {"mimestream"}, {"pages"},
          {"word"}, {"keynote"}, {"powerpoint"}, {"libreoffice"}}},
        {structuredNotes,
         {{"notes", Scope::identifierOnly}, {"notizen", Scope::nameOnly}, {"obsidian"}, {"notion"},
          {"bear"}, {"craft"}, {"logseq"}, {"anytype"}, {"roam"}, {"linear"}, {"jira"}, {"confluence"},
          {"trello"}, {"asana"}, {"freeform"}, {"things"}, {"todoist"}}},
    }};
    // clang-format on
    return rows;
}

bool found(const Keyword& keyword, const QString& identifier, const QString& name)
{
    // The keyword may sit anywhere in the text, even inside a longer word, so a short new keyword
    // can catch unrelated applications.
    const QString text = QString::fromUtf8(keyword.text);
    if (keyword.scope != Scope::nameOnly && identifier.contains(text))
        return true;
    return keyword.scope != Scope::identifierOnly && name.contains(text);
}

} // namespace

QString resolvePreset(const std::optional<QString>& bundleId, const std::optional<QString>& appName)
{
    // An absent value becomes an empty string, which contains none of the keywords.
    const QString identifier = Text::lowercased(bundleId.value_or(QString()));
    const QString name = Text::lowercased(appName.value_or(QString()));
    // With the name "Notion Mail" and no identifier, "mail" in the formalEmail row is reached
    // before "notion" in the structuredNotes row, so the result is "formal_email".
    for (const Row& row : table()) {
        for (const Keyword& keyword : row.keywords) {
            if (found(keyword, identifier, name))
                return row.preset;
        }
    }
    return standard;
}

} // namespace AppContextDetector
