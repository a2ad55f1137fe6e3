/*
 * Checks what is read about the machine, first from made-up kernel files below a temporary root,
 * then from the real system. The root passed to the constructor takes the place of "/", so the
 * tests write sys/... and proc/... below it.
 */
#include "Platform/Linux/LinuxSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QDir& root, const QString& path, const QByteArray& content)
{
    root.mkpath(QFileInfo(path).path());
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(LinuxSystemInfo, ReadsTheModelAndProcessorFromTheKernelsFiles)
{
    QTemporaryDir root;
    writeFile(QDir(root.path()), "sys/devices/virtual/dmi/id/product_name", "ThinkPad X1 Carbon Gen 11\n");
    // The line "model" comes before "model name" and must not be taken for it; the name also
    // appears for a second processor, but is expected once.
    writeFile(QDir(root.path()), "proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 186\n"
              "model name\t: 13th Gen Intel(R) Core(TM) i7-1365U\n\nprocessor\t: 1\n"
              "model name\t: 13th Gen Intel(R) Core(TM) i7-1365U\n");
    LinuxSystemInfo info(root.path());
    EXPECT_EQ(info.hardwareModel(), "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(info.processorName(), "13th Gen Intel(R) Core(TM) i7-1365U");
}

TEST(LinuxSystemInfo, GivesNoneForMissingOrEmptyEntries)
{
    QTemporaryDir root;
    // Only white space is left in this entry, which counts as no model at all.
    writeFile(QDir(root.path()), "sys/devices/virtual/dmi/id/product_name", " \n");
    writeFile(QDir(root.path()), "proc/cpuinfo", "processor\t: 0\nFeatures\t: fp asimd\n");
    LinuxSystemInfo info(root.path());
    EXPECT_EQ(info.hardwareModel(), std::nullopt);
    EXPECT_EQ(info.processorName(), std::nullopt);
    EXPECT_EQ(LinuxSystemInfo(root.filePath("nothing")).processorName(), std::nullopt);
}

TEST(LinuxSystemInfo, ReadsThisMachine)
{
    LinuxSystemInfo info;
    EXPECT_TRUE(info.operatingSystemVersion().startsWith(QSysInfo::prettyProductName() + ", kernel "));
    EXPECT_TRUE(info.operatingSystemVersion().endsWith(QSysInfo::kernelVersion()));
    // The bound is 64 MiB in bytes. A total left in KiB by mistake would stay below it on a
    // machine with less than 64 GiB.
    EXPECT_GT(info.physicalMemoryBytes(), quint64(64) << 20);
    EXPECT_TRUE(info.processorName().has_value()) << "every x86 kernel names the processor";
}
