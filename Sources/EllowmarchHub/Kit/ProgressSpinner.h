#pragma once

#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QVariantAnimation>
#include <QWidget>

// An indeterminate progress indicator: an arc that turns round for as long as the spinner is
// shown, in the secondary text colour, centred in its frame.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    // `diameter` is the circle's; the frame may be larger.
    explicit ProgressSpinner(double diameter, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double diameter_;
    // The arc's start, in degrees.
    QVariantAnimation turn_;
};
