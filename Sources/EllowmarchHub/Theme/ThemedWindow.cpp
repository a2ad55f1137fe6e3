/*
 * Applies the theme palette immediately and again on each colour scheme change.
 */
#include "EllowmarchHub/Theme/ThemedWindow.h"

#include "EllowmarchHub/Theme/EllowmarchTheme.h"

#include <QWidget>

namespace ThemedWindow {

void follow(QWidget& window)
{
    const auto apply = [&window] { window.setPalette(EllowmarchTheme::palette(EllowmarchTheme::currentAppearance())); };
    apply();
    // The window is the connection's context, so destroying it disconnects the lambda that refers
    // to it.
    QObject::connect(&DesktopAppearance::shared(), &DesktopAppearance::colorSchemeChanged, &window, apply);
}

} // namespace ThemedWindow
