#pragma once

#include <QColor>

// A colour of the panel as a role and an opacity; "primary" is the text colour of the
// current appearance, the system colours have a light and a dark variant.
struct HUDColor {
    enum class Role { primary, recording, handsFree, green, orange, red, white, black };

    Role role = Role::primary;
    double opacity = 1;

    QColor resolved(const QColor& primary, bool dark) const;
    bool operator==(const HUDColor&) const = default;
};
