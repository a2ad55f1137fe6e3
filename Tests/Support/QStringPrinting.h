#pragma once

#include <QString>
#include <ostream>

// Failure messages show texts readably, with line breaks and invisible marks spelled out.
inline void PrintTo(const QString& text, std::ostream* out)
{
    QString shown;
    for (const QChar c : text) {
        if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0xE000 || c.unicode() == 0xA0)
            shown += QStringLiteral("\\u{%1}").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            shown += c;
    }
    *out << '"' << shown.toStdString() << '"';
}
