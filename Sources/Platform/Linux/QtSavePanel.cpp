#include "Platform/Linux/QtSavePanel.h"

#include "Platform/Linux/FileDialogColumns.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

std::optional<QString> QtSavePanel::run(const Options& options)
{
    // A child of the window it was opened from, so the window manager keeps it above that
    // window, even one that stays on top of all others (the scratchpad).
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(options.title);
    FileDialogColumns::fitContents(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.nameFilters.isEmpty())
        dialog.setNameFilters(options.nameFilters);
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    dialog.selectFile(options.suggestedFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
