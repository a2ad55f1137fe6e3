#pragma once

class QWidget;

// Focus rings for the user who works the program with the keyboard: a control shows its ring
// while it has the keyboard focus and the last key or button the user pressed in the program
// was a key. A click takes every ring away, so a ring never looks like a second selection next
// to what was clicked, not even on a control the focus moved on to by itself; the next key
// brings the ring of the focused control back. Main thread.
namespace KeyboardFocus {

// Starts watching the user's presses, once; every control that draws a focus ring calls it
// when it is made.
void watch();
bool showsRing(const QWidget& control);

} // namespace KeyboardFocus
