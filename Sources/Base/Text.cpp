/*
 * Walks UTF-16 text by code point to trim, split and capitalize it, and leaves case mapping and
 * character counting to ICU. ICU gets the root locale, so results do not vary with the user's
 * language. The loops advance by the width codePointAt() returns, which keeps surrogate pairs
 * whole.
 */
#include "Base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Returns the UTF-16 units read: 2 for a surrogate pair, otherwise 1. A lone surrogate comes back
// as its own value. The index must lie inside the text.
int codePointAt(const QString& text, int index, char32_t* codePoint)
{
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *codePoint = QChar::surrogateToUcs4(c, text[index + 1]);
        return 2;
    }
    *codePoint = c.unicode();
    return 1;
}
} // namespace

namespace Text {

bool isWhitespaceOrNewline(char32_t c)
{
    // These are control characters to Unicode, so the category test below would miss them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t category = u_charType(static_cast<UChar32>(c));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

QString trimmed(const QString& text)
{
    int start = 0;
    int end = static_cast<int>(text.size());
    while (start < end) {
        char32_t c = 0;
        const int width = codePointAt(text, start, &c);
        if (!isWhitespaceOrNewline(c))
            break;
        start += width;
    }
    while (end > start) {
        // Steps back over both halves of a pair, but never past start.
        const int last =
            (end - 2 >= start && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate()) ? end - 2 : end - 1;
        char32_t c = 0;
        codePointAt(text, last, &c);
        if (!isWhitespaceOrNewline(c))
            break;
        end = last;
    }
    return text.mid(start, end - start);
}

QStringList splitOnWhitespace(const QString& text)
{
    QStringList pieces;
    QString current;
    for (int i = 0; i < text.size();) {
        char32_t c = 0;
        const int width = codePointAt(text, i, &c);
        if (isWhitespaceOrNewline(c)) {
            // Only a non-empty piece is added, so " a  b " gives "a" and "b".
            if (!current.isEmpty())
                pieces << std::exchange(current, {});
        } else {
            current += QStringView(text).mid(i, width);
        }
        i += width;
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

QString lowercased(const QString& text)
{
    return fromIcu(toIcu(text).toLower(icu::Locale::getRoot()));
}

QString uppercased(const QString& text)
{
    return fromIcu(toIcu(text).toUpper(icu::Locale::getRoot()));
}

// Maps one code point at a time, so the result can be longer than the text: "ßa" becomes "SSa".
// Only white space starts a new word, so "well-known FACT" becomes "Well-known Fact".
QString capitalized(const QString& text)
{
    QString result;
    bool atWordStart = true;
    for (int i = 0; i < text.size();) {
        char32_t c = 0;
        const int width = codePointAt(text, i, &c);
        const QString piece = text.mid(i, width);
        if (isWhitespaceOrNewline(c)) {
            result += piece;
            atWordStart = true;
        } else {
            result += atWordStart ? uppercased(piece) : lowercased(piece);
            atWordStart = false;
        }
        i += width;
    }
    return result;
}

int characterCount(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the count falls back to UTF-16 units, which can be higher.
    if (U_FAILURE(status))
        return static_cast<int>(text.size());
    const icu::UnicodeString subject = toIcu(text);
    // The iterator keeps referring to subject, which must therefore outlive the loop.
    iterator->setText(subject);
    int count = 0;
    iterator->first();
    // Each boundary after the first ends one character; empty text has none and counts 0.
    while (iterator->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

} // namespace Text
