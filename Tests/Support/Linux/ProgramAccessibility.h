#pragma once

#include <QStringList>
#include <optional>

// What another process shows of its widgets on the accessibility bus of the test's session, as
// a screen reader reads it: its widgets are there when it was started with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Each read asks the process anew, never a cache. Main
// thread.
namespace ProgramAccessibility {

// The names of the push buttons the process shows, in the order of its widgets: those on the
// screen, not hidden or on a page that is not shown. Nothing when the process is not on the bus
// or did not answer every question within libatspi's time limit, so a read never passes off
// part of the buttons as all of them.
std::optional<QStringList> shownButtons(qint64 processId);

} // namespace ProgramAccessibility
