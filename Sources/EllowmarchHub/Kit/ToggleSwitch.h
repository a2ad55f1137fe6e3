#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// An on/off switch: a rounded track, filled with the system blue while on, and a white
// knob that slides to the side of the state. Checkable; a click or Space flips it and
// emits toggled (a programmatic setChecked emits it too, so a caller that mirrors a stored
// value blocks its signals while it does).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {38, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    // 0 off, 1 on; between while the knob slides.
    QVariantAnimation knob_;
};
