/*
 * Finds the application in front, and the running instances of a given application, by reading
 * window properties from the X server with blocking requests. Both queries take the mutex and call
 * connect() before anything else, because the private helpers use connection_, root_ and the atom
 * cache without locking or checking them. A window id comes from activeWindow or clientWindows,
 * and application() turns it into a process id, an application id and a name to show.
 * currentApplication asks the server nothing.
 */
#include "Platform/Linux/X11Workspace.h"

#include "Base/BuildInfo.h"
#include "Platform/DesktopEntry.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <xcb/xcb.h>

namespace {

// xcb replies are allocated with malloc, so free is the deleter. A failed request gives an empty
// pointer, which callers test before use.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

// Properties longer than this are not application ids or process ids.
constexpr uint32_t maximumPropertyWords = 4096;

QString desktopFileId(const QByteArray& value)
{
    QString id = QString::fromUtf8(value);
    // "org.example.App.desktop" becomes "org.example.App", the same form the other id sources
    // give.
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

std::optional<QString> localizedName(const QString& applicationId)
{
    auto entry = DesktopEntry::find(applicationId);
    // A window class such as "Firefox" is tried again as "firefox"; an id already in lower case is
    // not searched twice.
    if (!entry && applicationId != applicationId.toLower())
        entry = DesktopEntry::find(applicationId.toLower());
    if (!entry)
        return std::nullopt;
    if (entry->localizedName)
        return entry->localizedName;
    return entry->name;
}

} // namespace

X11Workspace::X11Workspace() = default;

X11Workspace::~X11Workspace()
{
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11Workspace::connect()
{
    // An error on an xcb connection is permanent, so a broken one is closed and replaced.
    if (connection_ && !xcb_connection_has_error(connection_))
        return true;
    if (connection_)
        xcb_disconnect(connection_);
    // Atom numbers hold only for one run of the server, and the new connection may reach a
    // restarted one.
    atoms_.clear();
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure. It stays in connection_, and the next call or
    // the destructor disconnects it.
    if (xcb_connection_has_error(connection_))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // With DISPLAY=:0.1 screenNumber is 1, and one step reaches the second screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    root_ = screens.data ? screens.data->root : 0;
    return root_ != 0;
}

quint32 X11Workspace::atom(const char* name)
{
    if (const auto known = atoms_.constFind(name); known != atoms_.constEnd())
        return *known;
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    // A failure is not cached, so the next call asks again.
    if (!reply)
        return XCB_ATOM_NONE;
    atoms_.insert(name, reply->atom);
    return reply->atom;
}

// The property's bytes; empty when it is missing, of another type or the window is gone.
QByteArray X11Workspace::property(quint32 window, quint32 property, quint32 type)
{
    if (property == XCB_ATOM_NONE)
        return {};
    // The length limit counts 32-bit units: 4096 of them are 16384 bytes, and anything beyond is
    // cut off.
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, maximumPropertyWords), nullptr));
    if (!reply || reply->type != type)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

quint32 X11Workspace::activeWindow()
{
    const QByteArray active = property(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.size() >= 4) {
        const quint32 window = *reinterpret_cast<const quint32*>(active.constData());
        // The property may hold None while no window is active; the input focus is then asked as
        // well.
        if (window != XCB_WINDOW_NONE)
            return window;
    }
    // Without a window manager the input focus names the window.
    auto focus = owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // PointerRoot means that the focus follows the pointer, so it names no window to start from.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return clientWindow(focus->focus);
}

// The focus may rest on a child of the application's top-level window: walk up to the
// window that carries the application's properties.
quint32 X11Workspace::clientWindow(quint32 window)
{
    const quint32 pidAtom = atom("_NET_WM_PID");
    while (window != 0 && window != root_) {
        // Either property is enough, since a client need not set _NET_WM_PID. Reaching the root
        // without a match gives 0.
        if (!property(window, pidAtom, XCB_ATOM_CARDINAL).isEmpty()
            || !property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).isEmpty())
            return window;
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree)
            return 0;
        window = tree->parent;
    }
    return 0;
}

std::vector<quint32> X11Workspace::clientWindows()
{
    std::vector<quint32> windows;
    const QByteArray list = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // Each id takes four bytes: a list of 12 bytes gives three windows, read at offsets 0, 4 and
    // 8.
    for (qsizetype offset = 0; offset + 4 <= list.size(); offset += 4)
        windows.push_back(*reinterpret_cast<const quint32*>(list.constData() + offset));
    if (!windows.empty())
        return windows;
    // Without a window manager: the viewable top-level windows.
    auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = owned(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        // A child may be destroyed after the tree was read; its reply is then null and it is left
        // out.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            windows.push_back(children[i]);
    }
    return windows;
}

std::optional<QString> X11Workspace::applicationId(quint32 window)
{
    const quint32 utf8 = atom("UTF8_STRING");
    // The properties that name an application directly come before WM_CLASS, which is only a
    // fallback.
    if (const QByteArray gtk = property(window, atom("_GTK_APPLICATION_ID"), utf8); !gtk.isEmpty())
        return QString::fromUtf8(gtk);
    if (const QByteArray kde = property(window, atom("_KDE_NET_WM_DESKTOP_FILE"), utf8); !kde.isEmpty())
        return desktopFileId(kde);
    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    const QList<QByteArray> wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // "navigator\0Firefox\0" splits into "navigator", "Firefox" and an empty rest. The class
    // "Firefox" wins, and the instance serves only when the class is missing or empty.
    if (wmClass.size() >= 2 && !wmClass[1].isEmpty())
        return QString::fromLocal8Bit(wmClass[1]);
    if (!wmClass.isEmpty() && !wmClass[0].isEmpty())
        return QString::fromLocal8Bit(wmClass[0]);
    return std::nullopt;
}

std::optional<RunningApplication> X11Workspace::application(quint32 window)
{
    // activeWindow reports 0 when it finds no window.
    if (window == 0)
        return std::nullopt;
    RunningApplication application;
    const QByteArray pid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.size() >= 4)
        application.processIdentifier = *reinterpret_cast<const quint32*>(pid.constData());
    application.bundleIdentifier = applicationId(window);
    if (application.bundleIdentifier) {
        application.localizedName = localizedName(*application.bundleIdentifier);
        // Without a desktop entry the id itself is shown as the name.
        if (!application.localizedName)
            application.localizedName = application.bundleIdentifier;
    }
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    // The lock covers connect() too, which may replace the connection and clear the atoms.
    QMutexLocker lock(&mutex_);
    if (!connect())
        return std::nullopt;
    return application(activeWindow());
}

std::vector<RunningApplication> X11Workspace::runningApplications(const QString& bundleIdentifier)
{
    QMutexLocker lock(&mutex_);
    std::vector<RunningApplication> found;
    if (!connect())
        return found;
    std::set<qint64> processes;
    for (const quint32 window : clientWindows()) {
        const auto candidate = application(window);
        // A process with three windows comes up three times; insert() succeeds only for the first,
        // so it is listed once.
        if (candidate && candidate->bundleIdentifier == bundleIdentifier
            && processes.insert(candidate->processIdentifier).second)
            found.push_back(*candidate);
    }
    return found;
}

RunningApplication X11Workspace::currentApplication()
{
    return RunningApplication{QCoreApplication::applicationPid(), QString::fromUtf8(BuildInfo::bundleIdentifier),
                              QString::fromUtf8(BuildInfo::displayName)};
}
