#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

// A still picture of the desktop's privacy settings with the program's entry switched on:
// a guide to what the user does there. Nothing in it reacts to clicks.
class SystemSettingsDrawing : public CardFrame {
    Q_OBJECT

public:
    static constexpr QSize size{360, 260};

    explicit SystemSettingsDrawing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* titleBar_;
};
