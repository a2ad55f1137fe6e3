#pragma once

#include <QString>
#include <QStringList>

// Text helpers with the platform semantics the rules rely on: Unicode white space,
// root-locale case mapping and user-perceived characters.
namespace Text {

// White space and line breaks: Unicode separators (Z*), U+0009...U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
QString trimmed(const QString& text);
// Splits at runs of white space and line breaks, dropping empty pieces.
QStringList splitOnWhitespace(const QString& text);

// Root-locale case mapping: upper-casing "ß" gives "SS".
QString lowercased(const QString& text);
QString uppercased(const QString& text);
// First letter of every word upper-cased, the rest lower-cased.
QString capitalized(const QString& text);

// User-perceived characters (grapheme clusters): "👍🏽" and "é" as e + accent count once.
int characterCount(const QString& text);

} // namespace Text
