#pragma once

#include <QWidget>

class TextLabel;
class ToggleSwitch;

// A switch with its label: a title (13 medium, textPrimary) above a help text (11,
// textSecondary, wrapping), 2 apart, at the leading edge, and the switch at the trailing
// edge.
class SwitchRow : public QWidget {
    Q_OBJECT

public:
    SwitchRow(const QString& title, const QString& help, QWidget* parent = nullptr);

    ToggleSwitch& toggleSwitch() const { return *switch_; }
    void setTexts(const QString& title, const QString& help);

private:
    TextLabel* title_;
    TextLabel* help_;
    ToggleSwitch* switch_;
};
