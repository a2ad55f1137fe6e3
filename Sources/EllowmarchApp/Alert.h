#pragma once

#include <QStringList>

// A modal alert of a menu command: its message, the text below it and its buttons.
struct Alert {
    enum class Style { warning, informational };

    Style style = Style::warning;
    QString message;
    QString informativeText;
    // The first is the default button.
    QStringList buttons;

    bool operator==(const Alert&) const = default;
};
