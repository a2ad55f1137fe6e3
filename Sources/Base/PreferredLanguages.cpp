/*
 * Works out the language list from the environment unless an override is set. Locale names are cut
 * down and rewritten as language tags, keeping their order.
 */
#include "Base/PreferredLanguages.h"

#include <QLocale>
#include <QMutex>

namespace {
QMutex overrideMutex;
// No value means the environment is read; an override holding an empty list is returned as it is.
std::optional<QStringList> overrideList;

bool isPlainPosixLocale(const QString& name)
{
    return name == u"C" || name == u"POSIX" || name.startsWith(u"C.");
}

// LANGUAGE is a colon list that outranks the locale variables; then LC_ALL, LC_MESSAGES, LANG.
QStringList fromEnvironment()
{
    QStringList result;
    const QString language = qEnvironmentVariable("LANGUAGE");
    for (const QString& entry : language.split(u':', Qt::SkipEmptyParts))
        result << entry;
    // The first variable with a value wins, so LC_ALL hides LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            result << value;
            break;
        }
    }
    QStringList normalised;
    for (QString entry : result) {
        // Drops encoding and modifier: "de_CH.UTF-8" becomes "de_CH", then "de-CH" below.
        entry = entry.section(u'.', 0, 0).section(u'@', 0, 0);
        if (entry.isEmpty() || isPlainPosixLocale(entry))
            continue;
        entry.replace(u'_', u'-');
        // LANGUAGE "de:en" with LANG "de_DE.UTF-8" gives "de", "en", "de-DE".
        if (!normalised.contains(entry))
            normalised << entry;
    }
    return normalised;
}
} // namespace

QStringList PreferredLanguages::current()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (overrideList)
            return *overrideList;
    }
    return fromEnvironment();
}

void PreferredLanguages::setOverride(std::optional<QStringList> languages)
{
    QMutexLocker lock(&overrideMutex);
    overrideList = std::move(languages);
}
