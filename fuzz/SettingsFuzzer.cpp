/*
 * Writes the input bytes to a settings file in a temporary folder that all runs share. One
 * UserDefaults loads them and takes a change, a second loads the result, and both are compared
 * through six typed getters. A mismatch aborts, which libFuzzer reports as a crash.
 */
#include "Base/UserDefaults.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <utility>

// Opens any settings file, changes one value and opens the rewritten file again: every
// value reads the same as before the rewrite.
namespace {

const QString changedKey = QStringLiteral("fuzz.changed");

bool sameValues(const UserDefaults& a, const UserDefaults& b, const QString& key)
{
    return a.boolValue(key) == b.boolValue(key) && a.integer(key) == b.integer(key)
           && a.doubleValue(key) == b.doubleValue(key) && a.string(key) == b.string(key)
           && a.stringList(key) == b.stringList(key) && a.data(key) == b.data(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    // Removal takes the folder itself too, so mkpath has to recreate it before the file can be
    // opened.
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();

    InMemoryLogStore log;
    UserDefaults before(path);
    before.setBool(changedKey, true);
    // The next instance reads the same path, so the change has to be written out first.
    before.waitForPendingWrites();
    const UserDefaults after(path);
    // Input that is not a JSON object yields no keys, which leaves only changedKey to compare.
    const QJsonObject stored =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))).object();
    QStringList keys = stored.keys();
    keys << changedKey;
    for (const QString& key : std::as_const(keys)) {
        if (!sameValues(before, after, key))
            std::abort();
    }
    return 0;
}
