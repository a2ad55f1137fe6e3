#pragma once

#include <QString>
#include <QStringList>

// A modal alert as the program asks for it: a message, an explanation and the buttons.
struct Alert {
    enum class Style { informational, warning, critical };

    Style style = Style::informational;
    QString message;
    QString informativeText;
    // Longer text shown below the explanation, such as release notes; empty for none.
    QString detailedText;
    // The first is the default button; closing the alert answers the last. None means one "OK".
    QStringList buttons;
};
