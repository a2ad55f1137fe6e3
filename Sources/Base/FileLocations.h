#pragma once

#include <QByteArray>
#include <QString>

// The folders the program keeps its files in (XDG base directories) and the private way
// to write there: folders 0700, files 0600, replaced atomically.
namespace FileLocations {

// ~/.local/share: the counterpart of Application Support; empty when no home is known.
QString applicationSupport();
// ~/.local/state: logs and the crash report.
QString state();
QString config();
QString cache();
QString temporary();
// <base>/Ellowmarch
QString appFolder(const QString& base);

bool makePrivateFolder(const QString& path);
// Both replace the file at path atomically: the contents go to a new file beside it, which
// is renamed over it only once every byte is written. On failure error gets the system's
// reason and the old file is left as it was.
bool writePrivateFile(const QString& path, const QByteArray& contents, QString* error = nullptr);
// With the permissions a new file gets by default, for files the user saves somewhere.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error = nullptr);
// Moves an unreadable file aside (name.corrupt-<time>) so nothing overwrites it; returns the new path.
QString moveAside(const QString& path);
// writePrivateFile puts the new contents in "<name>.XXXXXX" (six letters or digits) beside
// path and renames it over path; one that is still there lost its write. A store calls this
// when it opens its file.
void removeStaleTemporaryFiles(const QString& path);

} // namespace FileLocations
