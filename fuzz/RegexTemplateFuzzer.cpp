#include "Base/Regex.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

// Expands arbitrary replacement templates against matches with and without groups, and
// checks the escapes that user-typed text goes through: an escaped text matches itself
// exactly, and an escaped template inserts the text as it stands.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype half = input.size() / 2;
    const QString text = input.left(half);
    const QString replacementTemplate = input.mid(half);

    static const Regex groups(QStringLiteral("(\\w)(\\w)?(x)?|(\\s+)"));
    groups.replaceAll(text, replacementTemplate);

    const Regex literal(Regex::escape(input), Regex::caseInsensitive);
    const auto match = literal.firstMatch(input);
    if (!input.isEmpty() && (!match || match->start() != 0 || match->length() != input.size()))
        std::abort();
    static const Regex anything(QStringLiteral("^[\\s\\S]*$"));
    if (anything.replaceAll(text, Regex::escapeTemplate(input)) != input)
        std::abort();
    return 0;
}
