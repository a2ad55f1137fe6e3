#pragma once

// The desktop's switch for accessibility support: the property IsEnabled of org.a11y.Status
// on the accessibility bus launcher of the session bus (GNOME keeps it as its
// toolkit-accessibility setting). It is off by default, and many toolkits, Qt among them,
// put their widgets on the accessibility bus only while it is on: until then their password
// fields and selections cannot be seen. Screen readers switch it on the same way.
namespace DesktopAccessibilitySwitch {

// Switches the support on when it is off. Blocks for at most a second and a half, so it
// belongs off the main thread; a session without a bus or an accessibility bus launcher
// is logged and left as it is.
void turnOn();

} // namespace DesktopAccessibilitySwitch
