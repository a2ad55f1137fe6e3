/*
 * Runs the login item against real .desktop files in temporary folders, so the user's own
 * autostart folder stays untouched. The tests check the result through status() and also read or
 * write the file directly, which shows that status() goes by what the file holds now, not by
 * earlier calls on the object. From registerMainApp, std::nullopt means success and a value
 * carries the reason for the failure.
 */
#include "Platform/Linux/XdgAutostartLoginItem.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A file that can't be opened gives an empty string, so a missing file and an empty one look the
// same to the caller.
QString contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ASSERT_TRUE needs a function that returns void. When it fails it leaves only this helper, and
// the calling test runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(XdgAutostartLoginItem, RegistersAValidEntryForTheExecutableAndUnregistersIt)
{
    QTemporaryDir home;
    // The autostart folder doesn't exist yet, so registering has to create it.
    const QString path = home.filePath("autostart/app.ellowmarch.Ellowmarch.desktop");
    XdgAutostartLoginItem item(path, "/home/a b/Apps/Ellowmarch$1.AppImage", "Ellowmarch");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    EXPECT_EQ(item.registerMainApp(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const QString entry = contents(path);
    // The space in the path calls for the quotes, and the dollar sign for two levels of escaping.
    // The literal stands for two backslashes before $1 in the file: reading the entry's string
    // value makes them one, and the quoting rule of Exec then turns that backslash and the dollar
    // sign into a plain dollar sign.
    EXPECT_TRUE(entry.contains("\nExec=\"/home/a b/Apps/Ellowmarch\\\\$1.AppImage\"\n")) << entry.toStdString();
    // In QFile's permission flags 0x0077 covers read, write and execute for group and others, so
    // only the owner may have access.
    EXPECT_EQ(QFile(path).permissions() & 0x0077, 0);
    if (const QString validator = QStandardPaths::findExecutable("desktop-file-validate"); !validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {path});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }

    EXPECT_EQ(item.unregisterMainApp(), std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // Removing an entry that is already gone counts as success.
    EXPECT_EQ(item.unregisterMainApp(), std::nullopt);
}

TEST(XdgAutostartLoginItem, AnEntryTheDesktopSwitchedOffCountsAsNotRegistered)
{
    QTemporaryDir home;
    const QString path = home.filePath("Ellowmarch.desktop");
    XdgAutostartLoginItem item(path, "/usr/bin/ellowmarch", "Ellowmarch");
    write(path, "[Desktop Entry]\nType=Application\nName=Ellowmarch\nExec=/usr/bin/ellowmarch\nHidden=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    write(path, "[Desktop Entry]\nType=Application\nExec=/usr/bin/ellowmarch\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    write(path, "not a desktop entry");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    // The file still holds the unreadable text from the last write, so registering must replace it
    // rather than edit it.
    EXPECT_EQ(item.registerMainApp(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
}

TEST(XdgAutostartLoginItem, AFolderThatCannotBeWrittenGivesTheReasonAndChangesNothing)
{
    QTemporaryDir home;
    const QString blocked = home.filePath("autostart");
    // A plain file holds the folder's name, so creating the folder fails even for root, whom
    // permission bits wouldn't stop.
    write(blocked, "a file where the folder should be");
    XdgAutostartLoginItem item(blocked + "/Ellowmarch.desktop", "/usr/bin/ellowmarch", "Ellowmarch");
    const auto failure = item.registerMainApp();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(contents(blocked), "a file where the folder should be");

    // With no path at all, registering must report a failure too.
    XdgAutostartLoginItem homeless({}, "/usr/bin/ellowmarch", "Ellowmarch");
    EXPECT_TRUE(homeless.registerMainApp());
    EXPECT_EQ(homeless.status(), LoginItem::Status::notRegistered);
}

} // namespace
