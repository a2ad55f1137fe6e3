#include "EllowmarchHub/Theme/ThemedApplication.h"

#include "EllowmarchHub/Theme/EllowmarchTheme.h"

#include <QApplication>
#include <QToolTip>

namespace ThemedApplication {

void follow()
{
    const auto apply = [] {
        const Appearance appearance = EllowmarchTheme::currentAppearance();
        const QPalette palette = EllowmarchTheme::palette(appearance);
        // Setting the application's palette drops every class's own, so the menus' comes after.
        QApplication::setPalette(palette);
        QApplication::setPalette(EllowmarchTheme::menuPalette(appearance), "QMenu");
        // Tool tips keep a palette of their own, taken once from the desktop's.
        QToolTip::setPalette(palette);
    };
    apply();
    QObject::connect(&DesktopAppearance::shared(), &DesktopAppearance::colorSchemeChanged, qApp, apply);
}

} // namespace ThemedApplication
