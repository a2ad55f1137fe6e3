#pragma once

#include "Platform/Workspace.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

struct xcb_connection_t;

// The workspace of an X11 session, read through an own connection to the X server: the
// active window (_NET_ACTIVE_WINDOW, or the input focus without a window manager), its
// process (_NET_WM_PID) and its application id.
class X11Workspace : public Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) override;
    RunningApplication currentApplication() override;

private:
    bool connect();
    quint32 atom(const char* name);
    QByteArray property(quint32 window, quint32 property, quint32 type);
    quint32 activeWindow();
    quint32 clientWindow(quint32 window);
    std::vector<quint32> clientWindows();
    std::optional<RunningApplication> application(quint32 window);
    std::optional<QString> applicationId(quint32 window);

    QMutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    // Atoms of this connection, interned once.
    QHash<QByteArray, quint32> atoms_;
};
