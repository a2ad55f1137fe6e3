/*
 * Fits a file dialog's columns to their contents through its tree view's header, then widens the
 * dialog.
 */
#include "Platform/Linux/FileDialogColumns.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace FileDialogColumns {

namespace {

constexpr int minimumWidth = 760;

} // namespace

void fitContents(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>();
    if (!details)
        return;
    QHeaderView* header = details->header();
    // Left on, this would override the resize mode set below for the last column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Widens but never narrows: 600 becomes 760, 900 stays 900.
    dialog.resize(std::max(dialog.width(), minimumWidth), dialog.height());
}

} // namespace FileDialogColumns
