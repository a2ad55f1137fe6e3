#pragma once

class QFileDialog;

// Qt's own file dialog gives its columns widths made for short English words and elides what
// does not fit: a German type ("Ver…nis"), a size in KiB, the time of a date. After the name
// every column takes the width of what it shows; the name takes the rest of a dialog made wide
// enough for them.
namespace FileDialogColumns {

void fitContents(QFileDialog& dialog);

} // namespace FileDialogColumns
