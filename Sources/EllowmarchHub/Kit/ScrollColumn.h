#pragma once

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// The vertical scrolling of the hub's tabs: the scroll bar always shown, nothing sideways,
// the content as wide as the view, and the window's canvas showing through.
namespace ScrollColumn {

// A scroll area over `content`, which it takes.
QScrollArea* wrap(QWidget* content, QWidget* parent);
// Fills `view` (which must have no layout yet) with a scroll area over one column with these
// margins and spacing, and returns the column.
QVBoxLayout* fill(QWidget& view, QMargins margins, int spacing);

} // namespace ScrollColumn
