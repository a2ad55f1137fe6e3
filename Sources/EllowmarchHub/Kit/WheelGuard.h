#pragma once

// Keeps the mouse wheel for scrolling. Over a combo box that does not have the keyboard focus,
// the wheel scrolls the page around it instead of changing its value, and no longer gives it
// the focus; a combo box the user opened or gave the focus to (a click, Tab) takes the wheel
// as before. Main thread, once, after the application object exists and before the first
// window is shown: it watches every combo box of the program, those of Qt's own dialogs too.
namespace WheelGuard {

void install();

} // namespace WheelGuard
