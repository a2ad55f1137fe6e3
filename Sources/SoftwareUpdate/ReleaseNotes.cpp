/*
 * Reduces HTML to readable text in one pass without building a document tree. plainText collects
 * characters between tags in a run, decodes and appends the run at the next tag, and adds the line
 * breaks or bullet the tag stands for. tidyLines then removes the surplus breaks. Tags are
 * recognised before entities are decoded, so an escaped &lt;b&gt; comes out as the visible text
 * <b> and is not taken for markup.
 */
#include "SoftwareUpdate/ReleaseNotes.h"

#include <QHash>
#include <QRegularExpression>

namespace SoftwareUpdate::ReleaseNotes {

namespace {

// Lookup is case-sensitive, which keeps auml and Auml apart.
const QHash<QString, char16_t>& namedEntities()
{
    static const QHash<QString, char16_t> entities{
        {QStringLiteral("amp"), u'&'},   {QStringLiteral("lt"), u'<'},    {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},  {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), u' '},
        {QStringLiteral("ndash"), u'–'}, {QStringLiteral("mdash"), u'—'}, {QStringLiteral("hellip"), u'…'},
        {QStringLiteral("bull"), u'•'},  {QStringLiteral("lsquo"), u'‘'}, {QStringLiteral("rsquo"), u'’'},
        {QStringLiteral("ldquo"), u'“'}, {QStringLiteral("rdquo"), u'”'}, {QStringLiteral("bdquo"), u'„'},
        {QStringLiteral("copy"), u'©'},  {QStringLiteral("auml"), u'ä'},  {QStringLiteral("ouml"), u'ö'},
        {QStringLiteral("uuml"), u'ü'},  {QStringLiteral("Auml"), u'Ä'},  {QStringLiteral("Ouml"), u'Ö'},
        {QStringLiteral("Uuml"), u'Ü'},  {QStringLiteral("szlig"), u'ß'},
    };
    return entities;
}

// The character of "&name;", "&#123;" or "&#x7B;"; none for unknown names.
std::optional<QString> decodeEntity(QStringView entity)
{
    // The ampersand and semicolon are already cut off: "#x7B" is read from its third character as
    // hexadecimal 123 and gives an opening brace.
    if (entity.startsWith(u'#')) {
        bool valid = false;
        const bool hex = entity.size() > 1 && (entity[1] == u'x' || entity[1] == u'X');
        const uint code = entity.mid(hex ? 2 : 1).toUInt(&valid, hex ? 16 : 10);
        // Zero, surrogates, values above the Unicode range and unreadable numbers become the
        // replacement character. An unknown name instead yields no value, so its source text stays
        // visible.
        const bool character = valid && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        const char32_t decoded = character ? char32_t(code) : U'\uFFFD';
        // A code above 0xFFFF takes two UTF-16 units, hence a string as the result and not a
        // single QChar.
        return QString::fromUcs4(&decoded, 1);
    }
    if (const auto found = namedEntities().constFind(entity.toString()); found != namedEntities().cend())
        return QString(QChar(*found));
    return std::nullopt;
}

QString decodeEntities(QStringView text)
{
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            const qsizetype end = text.indexOf(u';', i + 1);
            // Rejects "&;" and a missing semicolon, where end is -1. The limit leaves room for
            // nine characters between the two signs, enough for "#1114111", and keeps a stray
            // ampersand from pairing with a distant semicolon.
            if (end > i + 1 && end - i <= 10) {
                if (const auto character = decodeEntity(text.mid(i + 1, end - i - 1))) {
                    decoded += *character;
                    // Jumping to the semicolon means decoded text is not decoded again: "&amp;lt;"
                    // becomes "&lt;" and stays so.
                    i = end;
                    continue;
                }
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// Stops at the first character that is no letter or digit, so "br/" gives "br" and "P class=x"
// gives "p". A declaration starting with an exclamation mark gives an empty name, which stands for
// nothing.
QString tagName(QStringView tag)
{
    qsizetype end = 0;
    while (end < tag.size() && (tag[end].isLetterOrNumber()))
        ++end;
    return tag.left(end).toString().toLower();
}

// What a tag stands for in the text: a line break, a bullet or nothing.
QString textForTag(const QString& name, bool closing)
{
    static const QStringList blocks{QStringLiteral("p"),          QStringLiteral("div"),  QStringLiteral("ul"),
                                    QStringLiteral("ol"),         QStringLiteral("h1"),   QStringLiteral("h2"),
                                    QStringLiteral("h3"),         QStringLiteral("h4"),   QStringLiteral("h5"),
                                    QStringLiteral("h6"),         QStringLiteral("tr"),   QStringLiteral("pre"),
                                    QStringLiteral("blockquote"), QStringLiteral("table")};
    if (name == u"br")
        return QStringLiteral("\n");
    if (name == u"li")
        return closing ? QString() : QStringLiteral("\n• ");
    // Opening and closing tags both add breaks, so "</p><p>" yields four line feeds, which
    // tidyLines cuts to one empty line.
    if (blocks.contains(name))
        return QStringLiteral("\n\n");
    return {};
}

// Lines with their white space simplified, at most one empty line in a row, none at the start or end.
QString tidyLines(const QString& text)
{
    QStringList lines;
    // Starting as if after an empty line drops the leading ones. "\n\nA\n\n\n\nB\n\n" becomes A,
    // one empty line and B, once the loop below has removed the trailing one.
    bool previousEmpty = true;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.simplified();
        if (trimmed.isEmpty() && previousEmpty)
            continue;
        lines.append(trimmed);
        previousEmpty = trimmed.isEmpty();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

} // namespace

QString plainText(QStringView html)
{
    QString text;
    QString run;
    const auto flushRun = [&] {
        static const QRegularExpression whitespace(QStringLiteral("\\s+"));
        // Line feeds in the source are mere white space and collapse here, so the breaks left in
        // the text come from tags.
        text += decodeEntities(run).replace(whitespace, QStringLiteral(" "));
        run.clear();
    };
    qsizetype i = 0;
    while (i < html.size()) {
        if (html[i] != u'<') {
            run += html[i++];
            continue;
        }
        // The pending text must go in before whatever the tag adds, or the order would be
        // reversed.
        flushRun();
        if (html.mid(i).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            // An unterminated comment swallows the rest of the input.
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const qsizetype end = html.indexOf(u'>', i + 1);
        if (end < 0)
            break;
        const QStringView tag = html.mid(i + 1, end - i - 1);
        const bool closing = tag.startsWith(u'/');
        const QString name = tagName(closing ? tag.mid(1) : tag);
        i = end + 1;
        // The content is skipped as a whole, since a "<" inside a script is not a tag. Without a
        // complete closing tag, the rest is dropped.
        if (!closing && (name == u"script" || name == u"style")) {
            const qsizetype close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            const qsizetype closeEnd = close < 0 ? -1 : html.indexOf(u'>', close);
            i = closeEnd < 0 ? html.size() : closeEnd + 1;
            continue;
        }
        text += textForTag(name, closing);
    }
    // Text after the last tag is still waiting in the run.
    flushRun();
    return tidyLines(text);
}

} // namespace SoftwareUpdate::ReleaseNotes
