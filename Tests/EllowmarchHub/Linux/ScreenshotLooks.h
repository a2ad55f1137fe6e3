#pragma once

#include "EllowmarchHub/Theme/Appearance.h"
#include "Platform/DesktopAppearance.h"

#include <QDir>
#include <QImage>

// The two appearances every picture of the program's windows is taken in, and where the
// pictures go: with ELLOWMARCH_SCREENSHOT_DIR set they are kept for a look by eye.
namespace ScreenshotLooks {

struct Look {
    DesktopAppearance::ColorScheme scheme;
    Appearance appearance;
    const char* name;
};

inline const Look looks[] = {{DesktopAppearance::ColorScheme::light, Appearance::light, "light"},
                             {DesktopAppearance::ColorScheme::dark, Appearance::dark, "dark"}};

inline void keep(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("ELLOWMARCH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace ScreenshotLooks
