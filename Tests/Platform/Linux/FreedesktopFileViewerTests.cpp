#include "Platform/Linux/FreedesktopFileViewer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A file manager on the test's session bus, on a connection of its own.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    FakeFileManager()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager")))
    {
        registered_ =
            bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
            && bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

    ~FakeFileManager() override
    {
        bus_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    bool registered() const { return registered_; }
    const QStringList& shown() const { return shown_; }

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown_ += uris; }

private:
    QDBusConnection bus_;
    bool registered_ = false;
    QStringList shown_;
};

} // namespace

TEST(FreedesktopFileViewer, AsksTheFileManagerToSelectTheFile)
{
    FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registered()) << "the test needs the session bus of scripts/test";
    const QString path = QStringLiteral("/tmp/Ellowmarch Diagnostics/Ellowmarch-Diagnostics-2026-03-02-1405.txt");

    FreedesktopFileViewer().selectFile(path);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown().isEmpty(); }, 10'000));
    EXPECT_EQ(fileManager.shown(), QStringList{QUrl::fromLocalFile(path).toString()});
}

#include "FreedesktopFileViewerTests.moc"
