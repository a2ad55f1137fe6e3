#pragma once

#include <QLayout>
#include <QPointF>
#include <QSizeF>
#include <vector>

// Children left to right in rows at their ideal sizes, a new row whenever the next child
// would pass the right edge, like words in a paragraph. The same spacing separates children
// in a row and the rows. A child wider than the width stands alone in its row, reaching past
// the edge; the wrap test applies to the first child too, so a first child that is too wide
// begins one spacing below the top. The layout's height follows its width.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    // Where each child goes, and how far down the rows reach.
    struct Arrangement {
        std::vector<QPointF> positions;
        double height = 0;
    };

    // Without a width the rows wrap at this one.
    static constexpr double defaultWidth = 500;

    // Rows from (left, top), wrapping where x + w > rightEdge; `height` is measured from top.
    static Arrangement arrange(const std::vector<QSizeF>& sizes, double left, double top, double rightEdge,
                               double spacing);

    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> idealSizes() const;

    double spacing_;
    std::vector<QLayoutItem*> items_;
};
