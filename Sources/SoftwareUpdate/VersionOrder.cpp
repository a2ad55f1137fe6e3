/*
 * Compares two versions by cutting each into runs of digits, runs of text and single separators,
 * padding the one with fewer leading numbers, and comparing the parts in pairs. The first unequal
 * pair decides; if there is none, the first extra part of the longer version does. Parts are views
 * into the caller's strings and are dropped when the comparison returns.
 */
#include "SoftwareUpdate/VersionOrder.h"

#include <QList>

namespace SoftwareUpdate {

namespace {

enum class PartType { number, text, separator };

struct Part {
    PartType type;
    QStringView text;
};

PartType typeOf(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return PartType::number;
    if (c == u'.' || c.isPunct() || c.isSpace())
        return PartType::separator;
    return PartType::text;
}

// Runs of digits and runs of other characters are parts; every separator is a part of its own.
QList<Part> split(QStringView version)
{
    QList<Part> parts;
    qsizetype start = 0;
    // Goes one step past the last character so that the final run is stored too. "1.10b2-x" gives
    // "1", ".", "10", "b" and "2", and the dash ends the loop.
    for (qsizetype i = 0; i <= version.size(); ++i) {
        const bool end = i == version.size() || version[i] == u'-';
        if (i > start) {
            const PartType type = typeOf(version[start]);
            if (end || type == PartType::separator || typeOf(version[i]) != type) {
                parts.append({type, version.mid(start, i - start)});
                start = i;
            }
        }
        if (end)
            break;
    }
    return parts;
}

// Separators before the first text count too: "1.0b1" gives 3.
qsizetype leadingNumericParts(const QList<Part>& parts)
{
    qsizetype count = 0;
    while (count < parts.size() && parts[count].type != PartType::text)
        ++count;
    return count;
}

// Gives the version with fewer leading numbers zeros in their place, so "1.0" meets "1.0.0" as an equal.
void balance(QList<Part>& shorter, const QList<Part>& longer)
{
    static const QString period = QStringLiteral(".");
    static const QString zero = QStringLiteral("0");
    // The padding goes before a text suffix: against "1.0.0", "1.0b1" becomes "1.0.0b1". The
    // padding strings are static because parts hold only views of them.
    qsizetype insertAt = leadingNumericParts(shorter);
    for (qsizetype i = insertAt; i < leadingNumericParts(longer); ++i)
        shorter.insert(insertAt++,
                       {longer[i].type, longer[i].type == PartType::number ? QStringView(zero) : QStringView(period)});
}

// Digits are compared as text, so a number of any length cannot overflow. Without leading zeros
// the longer one is larger ("10" over "007"), and equal lengths sort as numbers do.
std::strong_ordering compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

std::strong_ordering compareParts(const Part& a, const Part& b)
{
    if (a.type == b.type) {
        switch (a.type) {
        case PartType::number: return compareNumbers(a.text, b.text);
        case PartType::text: return a.text.compare(b.text) <=> 0;
        case PartType::separator: return std::strong_ordering::equal;
        }
    }
    // Text ranks below a number or a separator: "1.0b1a" comes before "1.0b1.2".
    if (a.type == PartType::text || b.type == PartType::text)
        return a.type == PartType::text ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.type == PartType::number ? std::strong_ordering::greater : std::strong_ordering::less;
}

} // namespace

std::strong_ordering compareVersions(QStringView a, QStringView b)
{
    QList<Part> partsA = split(a);
    QList<Part> partsB = split(b);
    if (leadingNumericParts(partsA) < leadingNumericParts(partsB))
        balance(partsA, partsB);
    else
        balance(partsB, partsA);

    const qsizetype shared = std::min(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (const auto order = compareParts(partsA[i], partsB[i]); order != 0)
            return order;
    }
    if (partsA.size() == partsB.size())
        return std::strong_ordering::equal;
    // After equal parts the longer version is newer, unless what it adds is a pre-release suffix.
    const bool aLonger = partsA.size() > partsB.size();
    // The sizes differ here, so this part exists. "1.0b1" adds text to "1.0" and is older; "1.0b2"
    // adds a number to "1.0b" and is newer.
    const Part& extra = aLonger ? partsA[shared] : partsB[shared];
    const bool longerIsNewer = extra.type != PartType::text;
    return aLonger == longerIsNewer ? std::strong_ordering::greater : std::strong_ordering::less;
}

} // namespace SoftwareUpdate
