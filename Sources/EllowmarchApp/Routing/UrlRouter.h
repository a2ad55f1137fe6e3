#pragma once

#include "EllowmarchApp/Routing/UrlCommand.h"

#include <QStringList>
#include <optional>

// Reads a URL of the program's own scheme, ellowmarch://<host>[?tab=<tab>], as a command. The
// URL is outside input: only its host (in any letter case) and the value of its first "tab"
// query item (exactly) are compared with fixed texts, and nothing of it is used otherwise.
namespace UrlRouter {

inline const QString scheme = QStringLiteral("ellowmarch");
// Longer URLs are ignored unread.
inline constexpr qsizetype maximumLength = 4096;
// The hub's tabs by their raw values, in tab order.
const QStringList& hubTabs();
inline const QString historyTab = QStringLiteral("history");

// None for what is to be ignored: not a URL, another scheme, longer than maximumLength or
// holding a control character. Any other host, and a missing or unknown tab, shows the
// hub's history tab.
std::optional<UrlCommand> route(const QString& text);

} // namespace UrlRouter
