#pragma once

#include <QWidget>

// A one-pixel separator line across its width, in the desktop's separator colour at an
// opacity of the view's choice.
class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(double opacity = 1, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_;
};
