#pragma once

#include "LocalInference/SpokenCommandRules.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Turns spoken punctuation and layout («Komma», «new line») into characters while leaving
// the same words alone where they are used as words («der Punkt ist wichtig»), and removes
// hesitation sounds. Stateless; positions are UTF-16 code units.
namespace SpokenCommandEngine {

// Put before inserted punctuation while the commands are applied, so that a later command
// does not swallow a comma an earlier one inserted. Never left in a result.
inline constexpr char16_t commandMark = u'\uE000';
inline const QString commandMarkString = QString(QChar(commandMark));

// The text with every command of the rules applied, in table order. Not trimmed.
QString apply(const QString& text, const SpokenCommandRules& rules);

// The text without the matches of the rules' filler patterns.
QString removeFillers(const QString& text, const SpokenCommandRules& rules);

// Whether a command between these words is meant as an ordinary word. previous holds the
// words before it, nearest first; next is the token after it.
bool isLiteralUse(const QStringList& previous, const std::optional<QString>& next, const SpokenCommandRules& rules,
                  const QSet<QString>& allowedBefore);

} // namespace SpokenCommandEngine
