#include "Base/PreferredLanguages.h"
#include "Platform/DesktopEntry.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <optional>

// Reads any application's .desktop file, as the chooser of blocked applications and the
// login item do. An entry it gives has the file's name as its id and no empty name or icon;
// and a group added after the file's own changes nothing of what is read.
namespace {

std::optional<DesktopEntry> readAs(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        std::abort();
    file.close();
    return DesktopEntry::read(path);
}

bool same(const DesktopEntry& a, const DesktopEntry& b)
{
    return a.id == b.id && a.localizedName == b.localizedName && a.name == b.name && a.icon == b.icon
           && a.hidden == b.hidden && a.noDisplay == b.noDisplay && a.autostartEnabled == b.autostartEnabled;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    PreferredLanguages::setOverride(QStringList{QStringLiteral("de-CH")});
    const QString path = folder.filePath(QStringLiteral("org.example.App.desktop"));
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const std::optional<DesktopEntry> entry = readAs(path, input);
    if (entry
        && (entry->id != QStringLiteral("org.example.App") || (entry->name && entry->name->isEmpty())
            || (entry->localizedName && entry->localizedName->isEmpty()) || (entry->icon && entry->icon->isEmpty())))
        std::abort();

    const std::optional<DesktopEntry> withAction =
        readAs(path, input + "\n[Desktop Action other]\nName=Other\nName[de]=Andere\nIcon=other\nHidden=true\n");
    if (entry.has_value() != withAction.has_value() || (entry && !same(*entry, *withAction)))
        std::abort();
    return 0;
}
