#include "Platform/DesktopEntry.h"
#include "Base/PreferredLanguages.h"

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
        PreferredLanguages::setOverride(QStringList{"de-CH"});
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", previousDataHome);
        PreferredLanguages::setOverride(std::nullopt);
    }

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
    EXPECT_FALSE(DesktopEntry::find("../applications/vendor/editor"));
}

} // namespace
