/*
 * Appends log entries to a file as JSON lines and reads them back. A write goes to the journal
 * first if mirroring is on, then, under the mutex, rotates a full file and adds its line. The file
 * is opened anew for every entry, so no handle outlives a rotation. A read goes through the
 * rotated file and the current one under the same mutex, then trims the result to the newest
 * entries.
 */
#include "Platform/Linux/LogFileStore.h"

#include "Base/FileLocations.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace {
int journalPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
    }
    return LOG_INFO;
}

// Compact JSON escapes line breaks inside the message, so an entry stays on one line, which
// reading line by line depends on.
QByteArray toJsonLine(const LogEntry& entry)
{
    const QJsonObject object{
        {QStringLiteral("time"), entry.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("level"), logLevelName(entry.level)},
        {QStringLiteral("subsystem"), entry.subsystem},
        {QStringLiteral("category"), entry.category},
        {QStringLiteral("pid"), entry.processId},
        {QStringLiteral("message"), entry.message},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Rejects what is not a JSON object, such as a line cut short. Missing fields do not reject the
// entry; they take the empty or zero value of their type.
std::optional<LogEntry> fromJsonLine(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    LogEntry entry;
    entry.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    entry.level = logLevelFromName(object.value(QStringLiteral("level")).toString());
    entry.subsystem = object.value(QStringLiteral("subsystem")).toString();
    entry.category = object.value(QStringLiteral("category")).toString();
    entry.processId = object.value(QStringLiteral("pid")).toInteger();
    entry.message = object.value(QStringLiteral("message")).toString();
    return entry;
}

void sendToJournal(const LogEntry& entry)
{
    // Each field is a printf format followed by its argument, and nullptr ends the list. The
    // temporary UTF-8 arrays live until the whole call is done.
    sd_journal_send("MESSAGE=%s", entry.message.toUtf8().constData(), "PRIORITY=%d", journalPriority(entry.level),
                    "SYSLOG_IDENTIFIER=ellowmarch", "ELLOWMARCH_SUBSYSTEM=%s", entry.subsystem.toUtf8().constData(),
                    "ELLOWMARCH_CATEGORY=%s", entry.category.toUtf8().constData(), nullptr);
}
} // namespace

LogFileStore::LogFileStore(QString path, qint64 rotateAtBytes, bool mirrorToJournal)
    : path_(std::move(path)), rotateAtBytes_(rotateAtBytes), mirrorToJournal_(mirrorToJournal)
{
}

QString LogFileStore::defaultPath()
{
    return FileLocations::appFolder(FileLocations::state()) + QStringLiteral("/Ellowmarch.log");
}

void LogFileStore::write(const LogEntry& entry)
{
    if (mirrorToJournal_)
        sendToJournal(entry);
    QMutexLocker lock(&mutex_);
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QFileInfo::exists(folder))
        FileLocations::makePrivateFolder(folder);
    // Has to come before the file is opened, or the entry would go to the file just renamed.
    rotateIfNeeded();
    QFile file(path_);
    // Asked before opening, because opening creates the file.
    const bool isNew = !file.exists();
    // Reading is needed to look at the last byte; Append puts the write at the end wherever that
    // look left the position.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    if (isNew)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray line = toJsonLine(entry);
    // A write cut short (the program killed, the disk full) leaves a line without its end;
    // this entry starts a line of its own rather than joining that one and being lost with it.
    if (char last = '\n'; file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n')
        line.prepend('\n');
    file.write(line);
}

// Keeps one older file. The size is checked before an entry is added, so the file can pass the
// limit by that entry; a missing file has size 0.
void LogFileStore::rotateIfNeeded()
{
    if (QFileInfo(path_).size() < rotateAtBytes_)
        return;
    const QString previous = path_ + QStringLiteral(".1");
    // QFile::rename does not overwrite, so the older file has to go first.
    QFile::remove(previous);
    QFile::rename(path_, previous);
}

bool LogFileStore::readFile(const QString& path, const LogQuery& query, std::vector<LogEntry>& into) const
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const auto entry = fromJsonLine(file.readLine());
        if (entry && query.accepts(*entry))
            into.push_back(*entry);
    }
    return file.error() == QFileDevice::NoError;
}

std::optional<std::vector<LogEntry>> LogFileStore::read(const LogQuery& query) const
{
    std::vector<LogEntry> entries;
    {
        // Held over both files, so that no rotation by write falls between them and makes entries
        // appear twice or not at all. The rotated file comes first to keep the oldest entries in
        // front.
        QMutexLocker lock(&mutex_);
        if (!readFile(path_ + QStringLiteral(".1"), query, entries) || !readFile(path_, query, entries))
            return std::nullopt;
    }
    // Drops from the front: with a limit of 100, 250 entries lose the first 150. A negative limit
    // keeps them all.
    if (query.limit >= 0 && entries.size() > static_cast<size_t>(query.limit))
        entries.erase(entries.begin(), entries.end() - query.limit);
    return entries;
}
