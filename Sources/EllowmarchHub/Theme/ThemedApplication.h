#pragma once

// Keeps every window of the program on the theme, also those that nothing themes on its own:
// menus, message boxes, file dialogs and their tool tips take the application's palette,
// which becomes the theme's palette of the current appearance (the theme's menu palette for
// menus) and is set again whenever the desktop's appearance changes. Open windows repaint at
// once. Main thread, once, after the application object and the shared DesktopAppearance
// exist.
namespace ThemedApplication {

void follow();

} // namespace ThemedApplication
