/*
 * Checks how desktop entries are found by id, read, listed and written as an Exec value. The
 * fixture points XDG_DATA_HOME at a temporary folder and fixes the preferred language, install()
 * writes entries below its applications folder, and the tests then look them up through
 * DesktopEntry. Both settings hold for the whole process, so TearDown has to undo them.
 */
#include "Base/PreferredLanguages.h"
#include "Platform/DesktopEntry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class DesktopEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        // The entries carry Name[de] and no Name[de-CH], so the lookup has to fall back from the
        // region to the language.
        PreferredLanguages::setOverride(QStringList{"de-CH"});
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", previousDataHome);
        PreferredLanguages::setOverride(std::nullopt);
    }

    // Creates the folders in between, so relativePath may name a subfolder. The file is closed on
    // return, so its contents are there for the next find(). A failing ASSERT leaves only this
    // helper, not the test that called it.
    void install(const QString& relativePath, const QByteArray& contents)
    {
        const QString path = home.filePath("applications/" + relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir home;
    QByteArray previousDataHome;
};

TEST_F(DesktopEntryTest, FindsAnInstalledApplicationByIdWithTheNameInTheUsersLanguage)
{
    // \s in the file stands for a space, hence "Mail Client" below. The second group also has a
    // Name[de], which must not replace the one from [Desktop Entry].
    install("org.example.Mail.desktop",
            "# comment\n[Desktop Entry]\nName=Mail\\sClient\nName[de]=Post\nName[fr]=Courrier\n"
            "[Desktop Action compose]\nName[de]=Verfassen\n");
    const auto entry = DesktopEntry::find("org.example.Mail");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "org.example.Mail");
    EXPECT_EQ(entry->name, "Mail Client");
    EXPECT_EQ(entry->localizedName, "Post");

    PreferredLanguages::setOverride(QStringList{"fr-FR"});
    EXPECT_EQ(DesktopEntry::find("org.example.Mail")->localizedName, "Courrier");
    PreferredLanguages::setOverride(QStringList{"it-IT"});
    // A language without a name of its own gives no localized name, rather than a copy of the
    // plain one.
    EXPECT_EQ(DesktopEntry::find("org.example.Mail")->localizedName, std::nullopt);
}

TEST_F(DesktopEntryTest, DashesInTheIdMayNameSubfolders)
{
    install("vendor/editor.desktop", "[Desktop Entry]\nName=Vendor Editor\n");
    const auto entry = DesktopEntry::find("vendor-editor");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "vendor-editor");
    EXPECT_EQ(entry->name, "Vendor Editor");
    EXPECT_FALSE(DesktopEntry::find("missing"));
    // Joined to the applications folder, this path would lead to the file installed above, so it
    // is the form of the id that gets refused, not a missing file.
    EXPECT_FALSE(DesktopEntry::find("../applications/vendor/editor"));
}

TEST(DesktopEntryExec, QuotesEachArgumentSoThatItStaysOneArgumentAndRunsNothingElse)
{
    // Apart from the C++ escapes, the values have two layers. Inside double quotes a backslash
    // goes before a quote, backtick, dollar sign or backslash; then every backslash is doubled, as
    // the entry file has escapes of its own. One backslash thus becomes two and then four, while a
    // line break passes only the second layer and becomes \n. A percent sign is doubled but needs
    // no quotes.
    const struct {
        QString argument;
        QString value;
    } cases[] = {
        {"/usr/bin/ellowmarch", "/usr/bin/ellowmarch"},
        {"/home/a b/Ellowmarch.AppImage", "\"/home/a b/Ellowmarch.AppImage\""},
        {"/opt/$HOME/e", "\"/opt/\\\\$HOME/e\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/a;rm -rf ~", "\"/opt/a;rm -rf ~\""},
        {"/opt/`id`", "\"/opt/\\\\`id\\\\`\""},
        {"/opt/100%/e", "/opt/100%%/e"},
        {"/opt/line\nbreak", "\"/opt/line\\nbreak\""},
    };
    for (const auto& [argument, value] : cases)
        EXPECT_EQ(DesktopEntry::execValue({argument}), value) << argument.toStdString();
    EXPECT_EQ(DesktopEntry::execValue({"/usr/bin/e", "--x", "a b"}), "/usr/bin/e --x \"a b\"");
}

TEST_F(DesktopEntryTest, ReadsWhetherAnEntryIsHiddenOrSwitchedOffAsALoginItem)
{
    install("on.desktop", "[Desktop Entry]\nName=On\nX-GNOME-Autostart-enabled=true\n");
    install("hidden.desktop", "[Desktop Entry]\nName=Hidden\nHidden=true\n");
    install("off.desktop", "[Desktop Entry]\nName=Off\nX-GNOME-Autostart-enabled=false\n");
    const auto on = DesktopEntry::find("on");
    const auto hidden = DesktopEntry::find("hidden");
    const auto off = DesktopEntry::find("off");
    // Stops before the checks below dereference an entry that was not found.
    ASSERT_TRUE(on && hidden && off);
    EXPECT_FALSE(on->hidden);
    EXPECT_TRUE(on->autostartEnabled);
    EXPECT_TRUE(hidden->hidden);
    // Switched off and hidden are separate states: neither key changes the other's flag here.
    EXPECT_FALSE(off->hidden);
    EXPECT_FALSE(off->autostartEnabled);
}

} // namespace

TEST_F(DesktopEntryTest, InstalledApplicationsAreListedOnceWithTheUsersCopyFirst)
{
    const QByteArray previousDataDirs = qgetenv("XDG_DATA_DIRS");
    QTemporaryDir system;
    qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    QDir().mkpath(system.filePath("applications/vendor"));
    // Both files exist in the system folder, and the user's folder gets its own copy of the first.
    // Three files thus make two paths, and the system's Mail entry is the one left out.
    for (const QString& name : {QString("org.example.Mail.desktop"), QString("vendor/editor.desktop")}) {
        QFile file(system.filePath("applications/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nName=System\n");
    }
    install("org.example.Mail.desktop", "[Desktop Entry]\nName=Mail\nIcon=mail-client\nNoDisplay=true\n");

    const QStringList paths = DesktopEntry::installedPaths();
    // Put back before the checks, because a failing ASSERT_EQ leaves the test at once.
    qputenv("XDG_DATA_DIRS", previousDataDirs);
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths.contains(home.filePath("applications/org.example.Mail.desktop")));
    EXPECT_TRUE(paths.contains(system.filePath("applications/vendor/editor.desktop")));
    const auto mail = DesktopEntry::read(home.filePath("applications/org.example.Mail.desktop"));
    EXPECT_EQ(mail->icon, "mail-client");
    // The listing above contains this entry although it has NoDisplay set, so whoever shows the
    // list has to look at the flag.
    EXPECT_TRUE(mail->noDisplay);
}
