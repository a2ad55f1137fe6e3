/*
 * Opens the real file dialog on a folder with one recording and compares each visible column after
 * the first with the width its contents and title need. The dialog blocks the test, so the checks
 * run from a timer inside the dialog's own event loop.
 */
#include "Platform/Linux/QtOpenPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

// Qt's own sizes fit neither a type such as "WAV audio" nor a date with its time, so the dialog
// showed them cut short.
TEST(FileDialogColumns, EveryColumnAfterTheNameShowsWhatItHoldsWhole)
{
    QTemporaryDir folder;
    QFile recording(folder.filePath("interview.wav"));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    // The length is given because the text contains null bytes, at which it would otherwise end.
    recording.write(QByteArray("RIFF\0\0\0\0WAVEfmt ", 16));
    recording.close();

    bool checked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        auto* details = dialog->findChild<QTreeView*>();
        ASSERT_TRUE(details);
        // The model reads the folder in the background, so the row may come after the dialog.
        EXPECT_TRUE(QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) == 1; }, 5000));
        QApplication::processEvents();
        const QHeaderView* header = details->header();
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence
            // the cast.
            EXPECT_GE(header->sectionSize(column),
                      static_cast<const QAbstractItemView*>(details)->sizeHintForColumn(column))
                << "column " << column;
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "title of column " << column;
        }
        checked = true;
        // Closes the dialog, so that run() below returns.
        dialog->reject();
    });
    poll.start(10);
    QtOpenPanel().run({"Select Audio or Video File", folder.path(), {}});
    EXPECT_TRUE(checked);
}
