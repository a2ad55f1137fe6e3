/*
 * Opens the save panel for real and checks what it offers and what it returns. Running the panel
 * blocks, so a timer started beforehand finds the visible dialog and passes it to the test's
 * callback, which must accept or reject it for run() to return. The result is the chosen path, or
 * nothing after a cancel.
 */
#include "Platform/Linux/QtSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the panel and, once it is on screen, hands it to the test's hand.
std::optional<QString> runAnswering(const SavePanel::Options& options, std::function<void(QFileDialog&)> hand)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            poll.stop();
            hand(*dialog);
        }
    });
    poll.start(10);
    return QtSavePanel().run(options);
}

} // namespace

TEST(QtSavePanel, OffersTheSuggestedNameInTheFolderAndAnswersThePathChosen)
{
    QTemporaryDir folder;
    const SavePanel::Options options{
        "Export Diagnostics", "Ellowmarch-Diagnostics-2026-03-02-1405.txt", folder.path(), {"Plain text (*.txt)"}};

    const std::optional<QString> chosen = runAnswering(options, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Export Diagnostics");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        EXPECT_EQ(dialog.selectedNameFilter(), "Plain text (*.txt)");
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
        // through the base still runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });

    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QFileInfo(*chosen).fileName(), "Ellowmarch-Diagnostics-2026-03-02-1405.txt");
    EXPECT_EQ(QFileInfo(*chosen).dir().canonicalPath(), QDir(folder.path()).canonicalPath());
}

TEST(QtSavePanel, ACancelledPanelAnswersNothing)
{
    QTemporaryDir folder;
    const SavePanel::Options options{"Export Diagnostics", "report.txt", folder.path(), {}};
    EXPECT_FALSE(runAnswering(options, [](QFileDialog& dialog) { dialog.reject(); }));
}
