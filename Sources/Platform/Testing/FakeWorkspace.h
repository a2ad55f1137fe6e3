#pragma once

#include "Platform/Workspace.h"

#include <QMutex>

// An in-memory desktop: tests set the frontmost application and the running ones. This
// program is the process the test runs in. Installs itself as the shared workspace for
// its lifetime.
class FakeWorkspace : public Workspace {
public:
    FakeWorkspace();
    ~FakeWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) override;
    RunningApplication currentApplication() override;

    void setFrontmostApplication(std::optional<RunningApplication> application);
    // Brings this program to the front.
    void activateCurrentApplication();
    void setRunningApplications(std::vector<RunningApplication> applications);

private:
    QMutex mutex_;
    std::optional<RunningApplication> frontmost_;
    std::vector<RunningApplication> running_;
};
