#pragma once

class QWidget;

// The program's windows that are made once and kept for the rest of the run: closing one
// only hides it, and every show brings the same window back where the user left it.
namespace KeptWindow {

// Centred on the primary screen; for a window that was just made.
void centreOnScreen(QWidget& window);
// Shown (restored when minimised), raised and given the keyboard.
void bringToFront(QWidget& window);

} // namespace KeptWindow
