#include "Platform/Linux/QtOpenPanel.h"

#include <QFileDialog>

std::optional<QString> QtOpenPanel::run(const Options& options)
{
    QFileDialog dialog;
    dialog.setWindowTitle(options.title);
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
