/*
 * Puts content into a frameless scroll area that moves only vertically. fill() builds the empty
 * column first, wraps it and returns it for the caller to add to.
 */
#include "EllowmarchHub/Kit/ScrollColumn.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ScrollColumn {

QScrollArea* wrap(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width and its own layout's height, so it adapts as
    // widgets are added to the column later.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

QVBoxLayout* fill(QWidget& view, QMargins margins, int spacing)
{
    auto* outer = new QVBoxLayout(&view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The margins belong to the inner column, so they scroll with the content and the scroll bar
    // stays at the view's edge.
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    outer->addWidget(wrap(content, &view));
    return column;
}

} // namespace ScrollColumn
