#pragma once

#include "EllowmarchHub/Theme/Appearance.h"
#include "Platform/DesktopAppearance.h"
#include "Support/Linux/ScreenCapture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

// The two appearances every picture of the program's windows is taken in, and where the
// pictures go: with ELLOWMARCH_SCREENSHOT_DIR set they are kept for a look by eye. A kept
// picture is what the screen shows of the window, not the window's own rendering; each test
// program of this folder has an X server of its own, so no other test's window covers it.
namespace ScreenshotLooks {

struct Look {
    DesktopAppearance::ColorScheme scheme;
    Appearance appearance;
    const char* name;
};

inline const Look looks[] = {{DesktopAppearance::ColorScheme::light, Appearance::light, "light"},
                             {DesktopAppearance::ColorScheme::dark, Appearance::dark, "dark"}};

inline void keep(const QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("ELLOWMARCH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // What the window painted last has to reach the server before the screen is read.
    QApplication::processEvents();
    ScreenCapture::window(window).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace ScreenshotLooks
