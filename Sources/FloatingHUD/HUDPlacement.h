#pragma once

#include "FloatingHUD/HUDScreen.h"

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <optional>

// Where the panel goes. Positions are the panel's top-left corner in global coordinates.
namespace HUDPlacement {

inline constexpr int minimumWidth = 50;
inline constexpr int minimumHeight = 34;
// A saved position is kept this far inside the visible area.
inline constexpr double edgeMargin = 10;
// Without a saved position the panel's bottom edge sits this far above the screen's bottom.
inline constexpr double bottomDistance = 55;

// The content's ideal size rounded up to whole pixels, never below the minimum.
QSize panelSize(QSizeF fittingSize);

// A saved position counts when it lies on the screen (edges included); it is then moved
// into the visible area with a margin, the left and top bounds winning when the panel is
// too big. Otherwise the panel is centred horizontally near the bottom of the visible area.
QRect frame(const HUDScreen& screen, QSize size, std::optional<QPointF> saved);

} // namespace HUDPlacement
