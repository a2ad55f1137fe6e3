/*
 * Turns the text of a URL into a command in steps that each may end the work: length and control
 * characters, strict parsing, scheme, then host. Only the hub host goes on to read the query.
 */
#include "EllowmarchApp/Routing/UrlRouter.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace UrlRouter {

namespace {

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar character) { return character.category() == QChar::Other_Control; });
}

// Only the first "tab" item counts, even when it has no value and a later one has.
QString requestedTab(const QUrl& url)
{
    // "?tab=settings" gives settings, while "?tab&tab=settings" gives history, because the first
    // item has an empty value that is no tab.
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == QStringLiteral("tab"))
            return hubTabs().contains(value) ? value : historyTab;
    }
    return historyTab;
}

UrlCommand hub(QString tab = historyTab)
{
    return {UrlCommand::Action::showHub, std::move(tab)};
}

} // namespace

const QStringList& hubTabs()
{
    static const QStringList tabs = {QStringLiteral("history"),         QStringLiteral("dictionary"),
                                     QStringLiteral("customModes"),     QStringLiteral("scratchpad"),
                                     QStringLiteral("fileTranscriber"), QStringLiteral("settings")};
    return tabs;
}

std::optional<UrlCommand> route(const QString& text)
{
    // Checked on the raw text before QUrl parses it, so overlong input costs no parsing.
    if (text.size() > maximumLength || hasControlCharacter(text))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host == QStringLiteral("toggle"))
        return UrlCommand{UrlCommand::Action::toggleDictation, {}};
    if (host == QStringLiteral("hub"))
        return hub(requestedTab(url));
    if (host == QStringLiteral("scratchpad"))
        return UrlCommand{UrlCommand::Action::toggleScratchpad, {}};
    if (host == QStringLiteral("onboarding"))
        return UrlCommand{UrlCommand::Action::showOnboarding, {}};
    return hub();
}

} // namespace UrlRouter
