/*
 * Selects a file through the viewer and checks that the fake file manager on the session bus was
 * asked for its URI.
 */
#include "Platform/Linux/FreedesktopFileViewer.h"

#include "FakeFileManager.h"

#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

TEST(FreedesktopFileViewer, AsksTheFileManagerToSelectTheFile)
{
    FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registered()) << "the test needs the session bus of scripts/test";
    const QString path = QStringLiteral("/tmp/Ellowmarch Diagnostics/Ellowmarch-Diagnostics-2026-03-02-1405.txt");

    FreedesktopFileViewer().selectFile(path);

    // The fake receives its call only while this thread runs the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown().isEmpty(); }, 10'000));
    EXPECT_EQ(fileManager.shown(), QStringList{QUrl::fromLocalFile(path).toString()});
}
