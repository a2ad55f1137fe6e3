#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// Opens any snippet file and expands a text with what it holds. A file that loads with
// snippets is rewritten by a change that keeps them, and the rewritten file loads the same
// snippets again; a file that does not load is kept aside byte for byte before the defaults
// replace it.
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
    PreferredLanguages::setOverride(QStringList{QStringLiteral("en")});
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = folder.filePath(QStringLiteral("snippets.json"));
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        std::abort();
    file.close();

    InMemoryLogStore log;
    SnippetManager snippets(path);
    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("snippets.json.corrupt-*")});
    if (!aside.isEmpty() && (aside.size() != 1 || contents(folder.filePath(aside.front())) != input))
        std::abort();
    snippets.expandSnippets(QString::fromUtf8(input));
    const std::vector<Snippet> loaded = snippets.allSnippets();
    snippets.deleteSnippet(QUuid::createUuid());
    if (SnippetManager(path).allSnippets() != loaded)
        std::abort();
    return 0;
}
