#pragma once

#include "Platform/RunningApplication.h"

#include <vector>

// The applications on the desktop: which one has the keyboard focus, which are running,
// and this program itself. Any thread.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Every running application with a window and this id, one entry per process.
    virtual std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) = 0;
    // This program; it is recognised by its process id.
    virtual RunningApplication currentApplication() = 0;

    bool isCurrentApplication(const RunningApplication& application)
    {
        return application.processIdentifier == currentApplication().processIdentifier;
    }

    static Workspace& shared();
    static void setShared(Workspace* workspace);
};
