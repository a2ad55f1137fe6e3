#pragma once

#include <QString>
#include <QStringList>

// Checks on the texts that reach URLs and paths: what a caller asks for and what the hub
// answers.
namespace ModelHub::PathRules {

// A branch, tag or commit: parts of letters, digits, "_", "-" and "." between single
// "/", none of them "." or "..".
bool isValidRevision(const QString& revision);
// 40 lower-case hexadecimal digits.
bool isCommitHash(const QString& text);
// Exactly `length` lower-case hexadecimal digits.
bool isHexDigest(const QString& text, int length);
// A repository file name that stays inside the folder it is placed in: relative, parts
// between single "/", none of them empty, "." or "..", no backslash or control character.
bool isSafeRelativePath(const QString& path);
// Matches the hub clients' glob patterns: "*" also matches "/", and a pattern ending in
// "/" selects everything below that folder. An empty list selects every file.
bool matchesAnyPattern(const QStringList& patterns, const QString& path);

} // namespace ModelHub::PathRules
