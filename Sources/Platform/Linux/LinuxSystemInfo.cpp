/*
 * Answers questions about the machine from Qt, from kernel files below root_ and from sysconf;
 * each call reads afresh, and a text that is missing or blank becomes nullopt.
 */
#include "Platform/Linux/LinuxSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <unistd.h>

namespace {

std::optional<QString> nonEmpty(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

LinuxSystemInfo::LinuxSystemInfo(QString root) : root_(std::move(root)) {}

QString LinuxSystemInfo::operatingSystemVersion()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
}

std::optional<QString> LinuxSystemInfo::hardwareModel()
{
    // The name is relative because QDir::filePath returns an absolute one unchanged, which would
    // bypass root_.
    QFile file(QDir(root_).filePath(QStringLiteral("sys/devices/virtual/dmi/id/product_name")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return nonEmpty(QString::fromUtf8(file.readLine(256)));
}

std::optional<QString> LinuxSystemInfo::processorName()
{
    QFile file(QDir(root_).filePath(QStringLiteral("proc/cpuinfo")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files below /proc report a size of 0, so the file is read to its end rather than to its size.
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A line "model name : X" gives "X". The block repeats for each logical processor, so the
        // first match decides, even when its value is blank.
        if (colon > 0 && line.left(colon).trimmed() == QLatin1String("model name"))
            return nonEmpty(line.mid(colon + 1));
    }
    return std::nullopt;
}

quint64 LinuxSystemInfo::physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 on failure, which becomes 0 here. Widening before multiplying keeps
    // 4194304 pages of 4096 bytes at 17179869184.
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}
