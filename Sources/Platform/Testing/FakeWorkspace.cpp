/*
 * Answers from two values the test sets under a mutex, the frontmost application and the list of
 * running ones, and returns copies. The two are independent: bringing an application to the front
 * does not add it to the running ones.
 */
#include "Platform/Testing/FakeWorkspace.h"

#include "Base/BuildInfo.h"

#include <QCoreApplication>

FakeWorkspace::FakeWorkspace()
{
    Workspace::setShared(this);
}

FakeWorkspace::~FakeWorkspace()
{
    Workspace::setShared(nullptr);
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication()
{
    QMutexLocker lock(&mutex_);
    return frontmost_;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications(const QString& bundleIdentifier)
{
    QMutexLocker lock(&mutex_);
    std::vector<RunningApplication> found;
    for (const RunningApplication& application : running_) {
        // Several instances may match, and they keep the order the test gave; no match gives an
        // empty list.
        if (application.bundleIdentifier == bundleIdentifier)
            found.push_back(application);
    }
    return found;
}

RunningApplication FakeWorkspace::currentApplication()
{
    // Built anew from the process id and the build constants, so it needs no lock.
    return RunningApplication{QCoreApplication::applicationPid(), QString::fromUtf8(BuildInfo::bundleIdentifier),
                              QString::fromUtf8(BuildInfo::displayName)};
}

void FakeWorkspace::setFrontmostApplication(std::optional<RunningApplication> application)
{
    QMutexLocker lock(&mutex_);
    frontmost_ = std::move(application);
}

void FakeWorkspace::activateCurrentApplication()
{
    // The setter takes the lock; QMutex is not recursive, so locking here as well would deadlock.
    setFrontmostApplication(currentApplication());
}

void FakeWorkspace::setRunningApplications(std::vector<RunningApplication> applications)
{
    QMutexLocker lock(&mutex_);
    running_ = std::move(applications);
}
