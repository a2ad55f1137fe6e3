#pragma once

#include <QWidget>

// The wizard's first step: what the program is, three of its strengths, and how a
// dictation works. It has no controls; the frame's Continue button leaves it.
class WelcomeStepView : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeStepView(QWidget* parent = nullptr);
};
