#include "Platform/Linux/QtOpenPanel.h"

#include "Platform/Linux/FileDialogColumns.h"

#include <QApplication>
#include <QFileDialog>

std::optional<QString> QtOpenPanel::run(const Options& options)
{
    // A child of the window it was opened from, so the window manager keeps it above that
    // window, even one that stays on top of all others (the scratchpad).
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(options.title);
    FileDialogColumns::fitContents(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!options.nameFilters.isEmpty())
        dialog.setNameFilters(options.nameFilters);
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
