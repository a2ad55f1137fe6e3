#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the program reads from an application's .desktop file: its identifier (the desktop
// file id, which is also the application id windows report) and its names.
struct DesktopEntry {
    QString id;
    // "Name[xx]" for the user's first preferred language, when the file has one.
    std::optional<QString> localizedName;
    // The untranslated "Name".
    std::optional<QString> name;
    // The "Icon" value: a theme icon's name or an absolute path.
    std::optional<QString> icon;
    // "Hidden=true": the entry counts as deleted.
    bool hidden = false;
    // "NoDisplay=true": installed, but not shown in menus of applications.
    bool noDisplay = false;
    // False with "X-GNOME-Autostart-enabled=false", GNOME's switch for a login item.
    bool autostartEnabled = true;

    // The file at path, when it is a readable .desktop file with a [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const QString& path);
    // The installed application with this desktop file id, searched in the XDG data folders.
    static std::optional<DesktopEntry> find(const QString& id);
    // The paths of the installed applications' .desktop files, one per id: the first of
    // the XDG data folders wins, as it does for find().
    static QStringList installedPaths();

    // A command line as the value of an Exec key: each argument quoted where the Desktop
    // Entry rules ask for it, "%" doubled, and the value escapes applied, so a program path
    // with blanks, quotes or "$" stays one argument and runs nothing else.
    static QString execValue(const QStringList& arguments);
};
