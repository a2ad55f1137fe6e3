#include "SoftwareUpdate/AppImageInstallation.h"
#include "SoftwareUpdate/UpdateError.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace SoftwareUpdate;

TEST(AppImageInstallation, IsTheImageThisProgramRunsFrom)
{
    QTemporaryDir folder;
    const QString image = folder.filePath("Ellowmarch.AppImage");
    ASSERT_TRUE(TestFiles::write(image, "image", 0755));
    QDir(folder.path()).mkpath("mount/usr/bin");
    const QString mount = folder.filePath("mount");
    const QString program = folder.filePath("mount/usr/bin/ellowmarch");
    ASSERT_TRUE(TestFiles::write(program, "program", 0755));
    QFile::link(image, folder.filePath("link.AppImage"));

    struct Case {
        const char* name;
        QString appImage;
        QString appDir;
        QString executable;
        QString expected;
    };
    // The image counts only if APPIMAGE is an absolute path to an existing file and the executable
    // lies inside the folder named by APPDIR. The variables can be inherited from another
    // AppImage, hence the /usr/bin/env case. "mount-other/ellowmarch" begins with the same text as
    // "mount" but is a different folder, so a bare prefix comparison would wrongly accept it. A
    // link gives the path of the image it points to.
    const Case cases[] = {
        {"running from the image", image, mount, program, image},
        {"through a link", folder.filePath("link.AppImage"), mount, program, image},
        {"no image", {}, mount, program, {}},
        {"no mount folder", image, {}, program, {}},
        {"another image's variables", image, mount, "/usr/bin/env", {}},
        {"a mount folder's name as prefix", image, mount, folder.filePath("mount-other/ellowmarch"), {}},
        {"a relative image path", "Ellowmarch.AppImage", mount, program, {}},
        {"an image that is a folder", mount, mount, program, {}},
        {"a missing image", folder.filePath("gone.AppImage"), mount, program, {}},
    };
    for (const Case& c : cases) {
        // It starts empty, so variables of the environment the tests run in can't leak into a
        // case.
        QProcessEnvironment environment;
        // An empty field leaves the variable unset instead of setting it to an empty string.
        if (!c.appImage.isEmpty())
            environment.insert("APPIMAGE", c.appImage);
        if (!c.appDir.isEmpty())
            environment.insert("APPDIR", c.appDir);
        const auto installation = AppImageInstallation::fromEnvironment(environment, c.executable);
        // No installation becomes an empty string, which equals the {} in the table.
        EXPECT_EQ(installation ? installation->file() : QString(), c.expected) << c.name;
    }
}

TEST(AppImageInstallation, PutsTheStagedFileInPlaceWithTheImagesPermissions)
{
    QTemporaryDir folder;
    const QString image = folder.filePath("Ellowmarch.AppImage");
    ASSERT_TRUE(TestFiles::write(image, "old program", 0755));
    // A file from an earlier, interrupted update. The listing below has no room for it, so
    // createStagingFile must have removed it, although its mode 0400 makes it read-only.
    ASSERT_TRUE(TestFiles::write(folder.filePath(".Ellowmarch.AppImage.update-abc123"), "left over", 0400));
    const AppImageInstallation installation(image);

    auto staged = installation.createStagingFile();
    // Qt may open the file unnamed (O_TMPFILE) and link it into the folder only when asked
    // for its name, so the name is asked for before the folder is listed.
    const QString stagedName = QFileInfo(staged->fileName()).fileName();
    // QDir sorts by name, so the staged file's name has to come before the "E" of the image, as
    // one with a leading dot does.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({stagedName, "Ellowmarch.AppImage"}));
    // The content is private to the owner until install gives the file the mode of the image it
    // replaces, here 0755.
    EXPECT_EQ(TestFiles::mode(staged->fileName()), 0600u);

    staged->write("new program");
    installation.install(*staged);
    // The staged object goes before the checks, so they also show that its clean-up doesn't take
    // away the image just put in place.
    staged.reset();

    EXPECT_EQ(TestFiles::content(image), "new program");
    EXPECT_EQ(TestFiles::mode(image), 0755u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ellowmarch.AppImage"});
}

TEST(AppImageInstallation, RemovesAStagedFileThatWasNotInstalled)
{
    QTemporaryDir folder;
    const QString image = folder.filePath("Ellowmarch.AppImage");
    ASSERT_TRUE(TestFiles::write(image, "old program", 0755));
    {
        // The installation is a temporary that ends with this statement, so the staged file must
        // not depend on it. The staged file itself ends with the block.
        auto staged = AppImageInstallation(image).createStagingFile();
        staged->write("half a download");
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ellowmarch.AppImage"});
    EXPECT_EQ(TestFiles::content(image), "old program");
}

TEST(AppImageInstallation, FailsWhenTheImageHasGone)
{
    QTemporaryDir folder;
    const QString image = folder.filePath("Ellowmarch.AppImage");
    ASSERT_TRUE(TestFiles::write(image, "old program", 0755));
    const AppImageInstallation installation(image);
    auto staged = installation.createStagingFile();
    // The image goes after staging has worked, so the failure can only come from install, which
    // has no file left to replace or take permissions from.
    QFile::remove(image);
    try {
        installation.install(*staged);
        ADD_FAILURE() << "installed without an image";
    } catch (const UpdateError& error) {
        EXPECT_EQ(error.kind(), UpdateError::Kind::installFailed);
        EXPECT_TRUE(error.detail().contains(image));
    }
}

TEST(AppImageInstallation, StartsTheImageAgainOnceTheProgramHasEnded)
{
    QTemporaryDir folder;
    const QString marker = folder.filePath("started");
    const QString image = folder.filePath("Ellowmarch.AppImage");
    ASSERT_TRUE(TestFiles::write(image, "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n", 0755));
    QProcess program;
    program.start("sleep", {"60"});
    ASSERT_TRUE(program.waitForStarted());

    AppImageInstallation(image).relaunchAfterExit(program.processId());
    // Gives a relaunch that doesn't wait for the process time to show itself; sleep is still
    // running here.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker));

    program.kill();
    // This also reaps the child. A killed process that nobody has waited for keeps its process id
    // as a zombie, and could still look alive to whoever watches that id.
    program.waitForFinished();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10'000));
}
