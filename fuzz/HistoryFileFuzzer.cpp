#include "EllowmarchHub/Services/HistoryManager.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// Opens any history file. One that loads is rewritten by a change that keeps every record,
// and the rewritten file loads the same records again; one that does not load is kept aside
// byte for byte, never overwritten.
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = folder.filePath(QStringLiteral("history.json"));
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        std::abort();
    file.close();

    InMemoryLogStore log;
    HistoryManager history(path);
    if (!QFile::exists(path)) {
        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("history.json.corrupt-*")});
        if (!history.allItems().empty() || aside.size() != 1 || contents(folder.filePath(aside.front())) != input)
            std::abort();
        return 0;
    }
    const std::vector<HistoryItem> items = history.allItems();
    history.deleteItem(QUuid::createUuid());
    history.waitForPendingWrites();
    if (HistoryManager(path).allItems() != items)
        std::abort();
    return 0;
}
