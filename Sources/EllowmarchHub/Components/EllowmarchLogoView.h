#pragma once

#include <QWidget>
#include <array>

// The program's mark: five rounded bars like a level meter, the middle one in the accent.
// Always 27.2 wide; `size` is the height of the tallest bar.
class EllowmarchLogoView : public QWidget {
    Q_OBJECT

public:
    static constexpr double barWidth = 3.2;
    static constexpr double barSpacing = 2.8;
    static constexpr double width = 5 * barWidth + 4 * barSpacing;
    // Each bar's height as a fraction of the size, left to right.
    static constexpr std::array<double, 5> barHeights{0.4, 0.75, 1, 0.65, 0.35};

    explicit EllowmarchLogoView(double size = 24, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};
