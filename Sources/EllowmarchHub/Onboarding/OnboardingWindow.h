#pragma once

#include <QWidget>

// The wizard's window: a fixed 1020 × 660 content area, centred on its screen, moved by
// dragging its background. It tells its owner when the user closes it.
class OnboardingWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{1020, 660};

    explicit OnboardingWindow(QWidget* content);

    void centreOnScreen();
    void bringToFront();

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
