/*
 * Parses .desktop files, finds installed ones by id and builds Exec values. Reading goes from the
 * raw lines of the main group, unescaped into a key table, to the few fields of a DesktopEntry;
 * find() tries candidate paths and passes them to read(). Writing runs the other way: arguments
 * are quoted first and the joined line is escaped last.
 */
#include "Platform/DesktopEntry.h"

#include "Base/PreferredLanguages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString suffix = QStringLiteral(".desktop");

// Values may carry \s, \n, \t, \r and \\ escapes.
QString unescaped(const QString& value)
{
    // Each escape consumes two characters, so an escaped backslash followed by "n" stays a
    // backslash and an "n" instead of becoming a line break. A single backslash at the very end is
    // kept.
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        const QChar next = value[++i];
        static const QHash<QChar, QChar> escapes{{u's', u' '}, {u'n', u'\n'}, {u't', u'\t'}, {u'r', u'\r'}};
        // An unknown escape yields the character itself, which is also how a doubled backslash
        // becomes one.
        result += escapes.value(next, next);
    }
    return result;
}

// The keys of the [Desktop Entry] group, or nothing when the file has no such group.
std::optional<QHash<QString, QString>> mainGroup(QFile& file)
{
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    bool seenMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the main group, so the Name of an action group cannot
            // replace the application's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            seenMainGroup = seenMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips comments, lines without "=" and lines with nothing before it.
        if (!inMainGroup || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins. The value starts after the first "=", so "Exec=a
        // --b=c" keeps "a --b=c".
        if (!keys.contains(key))
            keys.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    if (!seenMainGroup)
        return std::nullopt;
    return keys;
}

// "de-CH" looks for Name[de_CH], then Name[de].
std::optional<QString> localizedValue(const QHash<QString, QString>& keys, const QString& key)
{
    const QStringList languages = PreferredLanguages::current();
    if (languages.isEmpty())
        return std::nullopt;
    QString locale = languages.first();
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Without a region both candidates are the same. An empty translation counts as missing, so
    // the search goes on to the bare language.
    for (const QString& candidate : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        const auto found = keys.constFind(QStringLiteral("%1[%2]").arg(key, candidate));
        if (found != keys.constEnd() && !found->isEmpty())
            return *found;
    }
    return std::nullopt;
}

// An argument with one of the reserved characters goes in double quotes, inside which
// '"', '`', '$' and '\\' take a backslash.
QString quotedArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes too, or it would vanish between the blanks of the joined
    // line.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), [](QChar c) {
                                 return reserved.contains(c);
                             });
    if (!needsQuotes)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// Undoes what unescaped() will do on reading. The backslashes added by quoting are doubled here:
// a$b is quoted as "a\$b" and stored as "a\\$b".
QString escapedValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.fileName().endsWith(suffix) || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto keys = mainGroup(file);
    if (!keys)
        return std::nullopt;

    DesktopEntry entry;
    // Only the file name counts here, so kde/foo.desktop gives "foo"; find() puts the full id
    // back.
    entry.id = info.fileName().chopped(suffix.size());
    entry.localizedName = localizedValue(*keys, QStringLiteral("Name"));
    if (const QString name = keys->value(QStringLiteral("Name")); !name.isEmpty())
        entry.name = name;
    if (const QString icon = keys->value(QStringLiteral("Icon")); !icon.isEmpty())
        entry.icon = icon;
    entry.hidden = keys->value(QStringLiteral("Hidden")) == QLatin1String("true");
    entry.noDisplay = keys->value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    // A missing key reads as an empty string, which leaves autostart on, whereas Hidden and
    // NoDisplay need an explicit "true".
    entry.autostartEnabled = keys->value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::find(const QString& id)
{
    // An id with a slash would be taken as a path and could lead out of the application folders.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    // A desktop file id names sub-folders with "-": "kde-foo.desktop" may be kde/foo.desktop.
    QStringList relativePaths{id + suffix};
    // Each candidate starts from a fresh copy of the id with one dash replaced, after the plain
    // file name has been tried.
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1))
        relativePaths << QString(id).replace(dash, 1, QLatin1Char('/')) + suffix;
    for (const QString& relative : relativePaths) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, relative);
        if (path.isEmpty())
            continue;
        // A file that cannot be read or has no main group does not end the search; the next
        // candidate gets its turn.
        if (auto entry = read(path)) {
            entry->id = id;
            return entry;
        }
    }
    return std::nullopt;
}

QStringList DesktopEntry::installedPaths()
{
    // Folders come in order of precedence, so a user's own copy of an entry hides the system's
    // with the same id. Files are not parsed here, so hidden entries are listed too.
    QSet<QString> seen;
    QStringList paths;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator files(folder, {QStringLiteral("*") + suffix}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The id of a file in a sub-folder joins the folders with "-".
            const QString id = QDir(folder).relativeFilePath(path).chopped(suffix.size()).replace(u'/', u'-');
            if (!seen.contains(id)) {
                seen.insert(id);
                paths << path;
            }
        }
    }
    return paths;
}

QString DesktopEntry::execValue(const QStringList& arguments)
{
    QStringList quoted;
    // "%" starts a field code in an Exec value, so a literal one is doubled: the arguments "my
    // app" and 50% become "my app" 50%%.
    for (const QString& argument : arguments)
        quoted << quotedArgument(argument).replace(QLatin1Char('%'), QStringLiteral("%%"));
    return escapedValue(quoted.join(QLatin1Char(' ')));
}
