#pragma once

#include <QLayout>
#include <vector>

// Widgets side by side, as a horizontal box layout places them, while the row is wide enough
// for all of them at their minimum widths. A narrower row moves its trailing widgets onto lines
// below, each line taking as many widgets as their minimum widths allow, so that no widget is
// squeezed below its minimum (and a text field's prompt stays whole). In a line, widgets with a
// stretch share the width the others leave in proportion to their stretch, none below its
// minimum; a line without one keeps its widgets at its trailing edge. Widgets are centred
// vertically in their line; the same spacing separates widgets and lines. The layout's height
// follows its width.
class WrappingRow : public QLayout {
    Q_OBJECT

public:
    // The index of each line's first widget, for widgets of these minimum widths in a row of
    // `width`; a widget wider than the row stands on a line of its own.
    static std::vector<size_t> lineStarts(const std::vector<int>& minimumWidths, int width, int spacing);

    explicit WrappingRow(int spacing, QWidget* parent = nullptr);
    ~WrappingRow() override;

    void addWidget(QWidget* widget, int stretch = 0);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Item {
        QLayoutItem* item;
        int stretch;
    };
    // The items that take part in the layout (a hidden widget does not), in order.
    using Items = std::vector<const Item*>;

    Items shown() const;
    static int minimumWidth(const Item& item);
    static int lineHeight(const Items& line);
    // Places a line's items across `width` with the line's top-left corner at `origin`.
    void layOutLine(const Items& line, QPoint origin, int width, int height) const;
    // The height the lines take in `rect`; with `place` set the items are placed too.
    int layOut(const QRect& rect, bool place) const;

    int spacing_;
    std::vector<Item> items_;
};
