#pragma once

#include <QString>
#include <optional>

// An application with a window on the desktop, as the workspace reports it.
struct RunningApplication {
    qint64 processIdentifier = 0;
    // The application id: the GTK application id, else the desktop file id the window
    // names, else its WM_CLASS class.
    std::optional<QString> bundleIdentifier;
    // The name in the user's language, from the application's desktop file when it has one.
    std::optional<QString> localizedName;

    bool operator==(const RunningApplication&) const = default;
};
