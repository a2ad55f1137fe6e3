/*
 * Places child items in wrapping rows. One static function does the arithmetic for both questions
 * Qt asks: heightForWidth runs it from the origin to learn the height, and setGeometry runs it in
 * the real rectangle to place the children. Both feed it the sizes of the items that are not
 * empty, so the promised height fits the rows that are laid out.
 */
#include "EllowmarchHub/Components/FlowLayout.h"

#include <QWidget>
#include <cmath>

FlowLayout::Arrangement FlowLayout::arrange(const std::vector<QSizeF>& sizes, double left, double top, double rightEdge,
                                            double spacing)
{
    Arrangement result;
    double x = left;
    double y = top;
    double rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // With spacing 8 and an edge at 500, three children 200 wide start at 0 and 208; the third
        // would end at 616 and wraps to 0.
        if (x + size.width() > rightEdge) {
            x = left;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        result.positions.emplace_back(x, y);
        rowHeight = std::max(rowHeight, size.height());
        // Measured without a trailing spacing; no children give 0.
        result.height = std::max(result.height, y - top + rowHeight);
        x += size.width() + spacing;
    }
    return result;
}

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // A QLayout subclass owns the items it stores, so they are deleted here; the widgets belong to
    // their parent.
    for (QLayoutItem* item : items_)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership of the item passes to the caller.
    QLayoutItem* item = items_[index];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

std::vector<QSizeF> FlowLayout::idealSizes() const
{
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(arrange(idealSizes(), 0, 0, width, spacing_).height));
}

QSize FlowLayout::sizeHint() const
{
    return {static_cast<int>(defaultWidth), heightForWidth(static_cast<int>(defaultWidth))};
}

QSize FlowLayout::minimumSize() const
{
    // Children may reach past a narrow width; the height comes from heightForWidth.
    return {0, 0};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Filtered just as in idealSizes, so that index i means the same child in both lists.
    std::vector<QLayoutItem*> visible;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            visible.push_back(item);
    }
    // The edge is x plus width because QRect::right() lies one pixel further left.
    const Arrangement arrangement =
        arrange(idealSizes(), rect.x(), rect.y(), static_cast<double>(rect.x()) + rect.width(), spacing_);
    for (size_t i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(QRect(arrangement.positions[i].toPoint(), visible[i]->sizeHint()));
}
