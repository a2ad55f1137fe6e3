#include "EllowmarchHub/Theme/ThemedApplication.h"

#include "EllowmarchHub/Theme/EllowmarchTheme.h"

#include <QApplication>
#include <QToolTip>

namespace ThemedApplication {

void follow()
{
    const auto apply = [] {
        const QPalette palette = EllowmarchTheme::palette(EllowmarchTheme::currentAppearance());
        QApplication::setPalette(palette);
        // Tool tips keep a palette of their own, taken once from the desktop's.
        QToolTip::setPalette(palette);
    };
    apply();
    QObject::connect(&DesktopAppearance::shared(), &DesktopAppearance::colorSchemeChanged, qApp, apply);
}

} // namespace ThemedApplication
