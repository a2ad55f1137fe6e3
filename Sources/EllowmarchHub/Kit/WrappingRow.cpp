/*
 * Breaks its items into lines, then shares out the width of each line. layOut serves both
 * heightForWidth, which only measures, and setGeometry, which also places, so both arrive at the
 * same lines. It takes the items that are not empty, finds the breaks from their minimum widths
 * with lineStarts, and passes each line to layOutLine, where share divides the free width among
 * stretching items. The layout owns its items until takeAt hands one to the caller, and adding or
 * taking one invalidates it.
 */
#include "EllowmarchHub/Kit/WrappingRow.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

namespace {

// The widths of stretching widgets sharing `free`: in proportion to their stretch, as a box
// layout shares it, except that a widget that would get less than its minimum gets its
// minimum and the others share the rest.
std::vector<int> share(const std::vector<int>& minimums, const std::vector<int>& stretches, int free)
{
    // -1 marks a widget still sharing. Each pass fixes those that would fall below their minimum
    // and starts over, since that leaves less for the others. With minimums 100 and 20, equal
    // stretches and 150 free, the first pass offers 75 each and fixes the first at 100; the second
    // gives the other 50.
    std::vector<int> widths(minimums.size(), -1);
    for (bool settled = false; !settled;) {
        settled = true;
        int left = free;
        int stretch = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] >= 0)
                left -= widths[i];
            else
                stretch += stretches[i];
        }
        for (size_t i = 0; i < widths.size(); ++i) {
            // The divisor cannot be 0 here: a widget with a width of -1 has added its stretch to
            // the sum, and layOutLine passes only stretches above 0.
            if (widths[i] < 0 && left * stretches[i] / stretch < minimums[i]) {
                widths[i] = minimums[i];
                settled = false;
            }
        }
        if (!settled)
            continue;
        // Division rounds down, so a few pixels can stay unused: 100 among three equal stretches
        // gives 33 each.
        for (size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] < 0)
                widths[i] = left * stretches[i] / stretch;
        }
    }
    return widths;
}

} // namespace

std::vector<size_t> WrappingRow::lineStarts(const std::vector<int>& minimumWidths, int width, int spacing)
{
    std::vector<size_t> starts;
    int used = 0;
    for (size_t i = 0; i < minimumWidths.size(); ++i) {
        // The first widget opens a line whatever its width. For minimums 100, 80 and 60 in a width
        // of 200 with spacing 10, the second brings the line to 190, the third would need 260, and
        // the starts are 0 and 2.
        if (!starts.empty() && used + spacing + minimumWidths[i] <= width) {
            used += spacing + minimumWidths[i];
            continue;
        }
        starts.push_back(i);
        used = minimumWidths[i];
    }
    return starts;
}

WrappingRow::WrappingRow(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrappingRow::~WrappingRow()
{
    // Deleting a QWidgetItem leaves its widget alone; the widget belongs to its parent.
    for (const Item& item : items_)
        delete item.item;
}

void WrappingRow::addWidget(QWidget* widget, int stretch)
{
    // A layout of one's own has to do this itself: it puts the widget under the widget the layout
    // manages.
    addChildWidget(widget);
    items_.push_back({new QWidgetItem(widget), stretch});
    invalidate();
}

void WrappingRow::addItem(QLayoutItem* item)
{
    items_.push_back({item, 0});
    invalidate();
}

QLayoutItem* WrappingRow::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end is an
    // ordinary call.
    return index >= 0 && index < count() ? items_[index].item : nullptr;
}

QLayoutItem* WrappingRow::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[index].item;
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

Qt::Orientations WrappingRow::expandingDirections() const
{
    const bool stretches = std::any_of(items_.begin(), items_.end(), [](const Item& item) { return item.stretch > 0; });
    return stretches ? Qt::Horizontal : Qt::Orientations();
}

WrappingRow::Items WrappingRow::shown() const
{
    // The pointers lead into items_, so they hold only until an item is added or taken.
    Items shown;
    for (const Item& item : items_) {
        if (!item.item->isEmpty())
            shown.push_back(&item);
    }
    return shown;
}

// A widget that does not stretch keeps the width it asks for.
int WrappingRow::minimumWidth(const Item& item)
{
    return item.stretch > 0 ? item.item->minimumSize().width() : item.item->sizeHint().width();
}

int WrappingRow::lineHeight(const Items& line)
{
    int height = 0;
    for (const Item* item : line)
        height = std::max(height, item->item->sizeHint().height());
    return height;
}

void WrappingRow::layOutLine(const Items& line, QPoint origin, int width, int height) const
{
    std::vector<int> widths(line.size());
    std::vector<int> minimums;
    std::vector<int> stretches;
    int free = width - spacing_ * static_cast<int>(line.size() - 1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i]->stretch > 0) {
            minimums.push_back(minimumWidth(*line[i]));
            stretches.push_back(line[i]->stretch);
        } else {
            widths[i] = minimumWidth(*line[i]);
            free -= widths[i];
        }
    }
    const std::vector<int> shared = share(minimums, stretches, free);
    for (size_t i = 0, next = 0; i < line.size(); ++i) {
        if (line[i]->stretch > 0)
            widths[i] = shared[next++];
    }
    // Without a stretching item the free width goes before the first one: widths 80 and 60 with
    // spacing 10 in 300 leave 150, so the line starts at 150 and ends at 300. A line too wide for
    // the row starts at its left edge.
    int x = origin.x() + (shared.empty() ? std::max(0, free) : 0);
    for (size_t i = 0; i < line.size(); ++i) {
        const int itemHeight = std::min(height, line[i]->item->sizeHint().height());
        line[i]->item->setGeometry(QRect(x, origin.y() + (height - itemHeight) / 2, widths[i], itemHeight));
        x += widths[i] + spacing_;
    }
}

int WrappingRow::layOut(const QRect& rect, bool place) const
{
    const QMargins margins = contentsMargins();
    const QRect inside = rect.marginsRemoved(margins);
    const Items items = shown();
    std::vector<int> minimums;
    for (const Item* item : items)
        minimums.push_back(minimumWidth(*item));
    std::vector<size_t> starts = lineStarts(minimums, inside.width(), spacing_);
    // The item count closes the last line, so each line runs from its start to the next entry.
    // With no items the loop does not run and only the margins count.
    starts.push_back(items.size());
    int height = 0;
    for (size_t line = 0; line + 1 < starts.size(); ++line) {
        const Items members(items.begin() + starts[line], items.begin() + starts[line + 1]);
        const int lineTall = lineHeight(members);
        if (place)
            layOutLine(members, QPoint(inside.left(), inside.top() + height), inside.width(), lineTall);
        // No spacing follows the last line: lines of 30 and 24 with spacing 10 take 64.
        height += lineTall + (line + 2 < starts.size() ? spacing_ : 0);
    }
    return height + margins.top() + margins.bottom();
}

int WrappingRow::heightForWidth(int width) const
{
    return layOut(QRect(0, 0, width, 0), false);
}

QSize WrappingRow::sizeHint() const
{
    // The size with everything on a single line at its preferred width; wrapping shows only in
    // heightForWidth.
    const Items items = shown();
    int width = spacing_ * std::max(0, static_cast<int>(items.size()) - 1);
    for (const Item* item : items)
        width += item->item->sizeHint().width();
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), lineHeight(items) + margins.top() + margins.bottom()};
}

QSize WrappingRow::minimumSize() const
{
    // As narrow as its widest widget; the height for a width comes from heightForWidth.
    int widest = 0;
    for (const Item* item : shown())
        widest = std::max(widest, minimumWidth(*item));
    const QMargins margins = contentsMargins();
    return {widest + margins.left() + margins.right(), lineHeight(shown()) + margins.top() + margins.bottom()};
}

void WrappingRow::setGeometry(const QRect& rect)
{
    // The base class records the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    layOut(rect, true);
}
