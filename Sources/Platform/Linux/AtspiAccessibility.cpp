// GLib headers use the name "signals", which Qt defines as a keyword: include them first.
#include <atspi/atspi.h>

#include "Platform/Linux/AtspiAccessibility.h"

#include "Platform/Linux/DesktopAccessibilitySwitch.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How long a caller waits for one answer; a search of the focused element makes many
// calls and gets a longer limit.
constexpr auto callLimit = std::chrono::milliseconds(500);
constexpr auto searchLimit = std::chrono::milliseconds(1500);
// libatspi's own limit per D-Bus call, so the accessibility thread is not held for long.
constexpr int libraryCallLimitMs = 400;
// Bound of the focus search in very large trees.
constexpr int maximumSearchDepth = 64;
constexpr int maximumSearchedElements = 5000;

// An element and the thread that may release it.
class AtspiElement : public AccessibilityElement {
public:
    AtspiElement(AtspiAccessible* accessible, std::weak_ptr<AtspiAccessibility::Thread> thread)
        : accessible_(accessible), thread_(std::move(thread))
    {
    }
    ~AtspiElement() override;

    AtspiAccessible* accessible() const { return accessible_; }

private:
    AtspiAccessible* accessible_;
    std::weak_ptr<AtspiAccessibility::Thread> thread_;
};

template <typename Value> struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::optional<Value> value;
};

void clearError(GError*& error)
{
    if (error)
        g_error_free(error);
    error = nullptr;
}

// The element's states, read once.
class States {
public:
    explicit States(AtspiAccessible* accessible) : states_(atspi_accessible_get_state_set(accessible)) {}
    ~States()
    {
        if (states_)
            g_object_unref(states_);
    }
    States(const States&) = delete;
    States& operator=(const States&) = delete;

    bool has(AtspiStateType state) const { return states_ && atspi_state_set_contains(states_, state); }

private:
    AtspiStateSet* states_;
};

// Owns one reference.
struct Reference {
    AtspiAccessible* accessible;
    ~Reference()
    {
        if (accessible)
            g_object_unref(accessible);
    }
};

using Clock = std::chrono::steady_clock;

// How far a search of a window may go: a number of elements, and the time its caller waits.
// Every loop of the search stops once they are spent: a container of thousands of children
// would otherwise still be asked for each of them, one call at a time, long after its caller
// gave up, and hold up every later call and the focus events queued behind it.
struct SearchBounds {
    int elements;
    Clock::time_point deadline;

    bool exhausted() const { return elements <= 0 || Clock::now() >= deadline; }
};

AtspiAccessible* findFocused(AtspiAccessible* node, int depth, SearchBounds& bounds)
{
    if (bounds.exhausted() || depth > maximumSearchDepth)
        return nullptr;
    --bounds.elements;
    const States states(node);
    if (states.has(ATSPI_STATE_FOCUSED))
        return static_cast<AtspiAccessible*>(g_object_ref(node));
    // Focus lies in what is shown; lists that manage their descendants may hold
    // thousands of children and report their focused item themselves.
    if (depth > 0 && (!states.has(ATSPI_STATE_SHOWING) || states.has(ATSPI_STATE_MANAGES_DESCENDANTS)))
        return nullptr;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(node, &error);
    clearError(error);
    for (gint i = 0; i < count && !bounds.exhausted(); ++i) {
        Reference child{atspi_accessible_get_child_at_index(node, i, &error)};
        clearError(error);
        if (!child.accessible)
            continue;
        if (AtspiAccessible* found = findFocused(child.accessible, depth + 1, bounds))
            return found;
    }
    return nullptr;
}

// The focused element in the active window of an application (of the given process, or
// of any application when the process is unknown).
AtspiAccessible* searchFocus(qint64 processId, Clock::time_point deadline)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    GError* error = nullptr;
    AtspiAccessible* found = nullptr;
    SearchBounds bounds{maximumSearchedElements, deadline};
    const gint applications = atspi_accessible_get_child_count(desktop, &error);
    clearError(error);
    for (gint a = 0; a < applications && !found && !bounds.exhausted(); ++a) {
        Reference application{atspi_accessible_get_child_at_index(desktop, a, &error)};
        clearError(error);
        if (!application.accessible)
            continue;
        const guint pid = atspi_accessible_get_process_id(application.accessible, &error);
        clearError(error);
        if (processId != 0 && pid != processId)
            continue;
        const gint windows = atspi_accessible_get_child_count(application.accessible, &error);
        clearError(error);
        for (gint w = 0; w < windows && !found && !bounds.exhausted(); ++w) {
            Reference window{atspi_accessible_get_child_at_index(application.accessible, w, &error)};
            clearError(error);
            if (window.accessible && States(window.accessible).has(ATSPI_STATE_ACTIVE))
                found = findFocused(window.accessible, 0, bounds);
        }
    }
    g_object_unref(desktop);
    return found;
}

std::optional<QString> takeString(gchar* text)
{
    if (!text)
        return std::nullopt;
    QString value = QString::fromUtf8(text);
    g_free(text);
    return value;
}

std::optional<QString> selectedText(AtspiAccessible* accessible)
{
    AtspiText* text = atspi_accessible_get_text_iface(accessible);
    if (!text)
        return std::nullopt;
    GError* error = nullptr;
    std::optional<QString> result;
    const gint selections = atspi_text_get_n_selections(text, &error);
    if (error) {
        clearError(error);
    } else if (selections <= 0) {
        result = QString();
    } else if (AtspiRange* range = atspi_text_get_selection(text, 0, &error)) {
        result = takeString(atspi_text_get_text(text, range->start_offset, range->end_offset, &error));
        g_free(range);
    }
    clearError(error);
    g_object_unref(text);
    return result;
}

std::optional<QString> role(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const AtspiRole value = atspi_accessible_get_role(accessible, &error);
    if (error) {
        clearError(error);
        return std::nullopt;
    }
    return takeString(atspi_role_get_name(value));
}

std::optional<QString> title(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    std::optional<QString> name = takeString(atspi_accessible_get_name(accessible, &error));
    if (error)
        name.reset();
    clearError(error);
    return name;
}

// The top-level window of the element: the ancestor whose parent is the application.
AtspiAccessible* containingWindow(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    for (int depth = 0; depth <= maximumSearchDepth; ++depth) {
        AtspiAccessible* parent = atspi_accessible_get_parent(current, &error);
        clearError(error);
        if (!parent)
            break;
        const AtspiRole parentRole = atspi_accessible_get_role(parent, &error);
        clearError(error);
        if (parentRole == ATSPI_ROLE_APPLICATION) {
            g_object_unref(parent);
            return current;
        }
        g_object_unref(current);
        current = parent;
    }
    g_object_unref(current);
    return nullptr;
}

// The element that last reported that it took the focus. A search of a large window
// (a web page) may give up before it reaches the focused field; the applications' own
// focus events name it directly. Used on the accessibility thread only.
class FocusTracker {
public:
    ~FocusTracker() { forget(); }

    void start()
    {
        listener_ = atspi_event_listener_new(&FocusTracker::onFocusChanged, this, nullptr);
        GError* error = nullptr;
        if (!atspi_event_listener_register(listener_, "object:state-changed:focused", &error))
            stop();
        clearError(error);
    }

    void stop()
    {
        if (listener_) {
            GError* error = nullptr;
            atspi_event_listener_deregister(listener_, "object:state-changed:focused", &error);
            clearError(error);
            g_object_unref(listener_);
            listener_ = nullptr;
        }
        forget();
    }

    // The recorded element when it still has the focus and belongs to the process (any
    // process when it is unknown); a new reference.
    AtspiAccessible* currentFocus(qint64 processId)
    {
        if (!focused_ || !States(focused_).has(ATSPI_STATE_FOCUSED))
            return nullptr;
        GError* error = nullptr;
        const guint pid = atspi_accessible_get_process_id(focused_, &error);
        const bool failed = error != nullptr;
        clearError(error);
        if (failed || (processId != 0 && pid != processId))
            return nullptr;
        return static_cast<AtspiAccessible*>(g_object_ref(focused_));
    }

private:
    static void onFocusChanged(AtspiEvent* event, void* data)
    {
        auto* tracker = static_cast<FocusTracker*>(data);
        if (event->detail1 == 1 && event->source) {
            tracker->forget();
            tracker->focused_ = static_cast<AtspiAccessible*>(g_object_ref(event->source));
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    void forget()
    {
        if (focused_)
            g_object_unref(focused_);
        focused_ = nullptr;
    }

    AtspiEventListener* listener_ = nullptr;
    AtspiAccessible* focused_ = nullptr;
};

} // namespace

// The thread that owns every libatspi call.
class AtspiAccessibility::Thread {
public:
    Thread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}

    ~Thread()
    {
        invoke([loop = loop_] { g_main_loop_quit(loop); });
        // The last owner may be an element released on this very thread.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else if (thread_.joinable())
            thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void start()
    {
        thread_ = std::thread([this] { run(); });
    }

    // Runs the work on this thread; the caller waits at most the limit. Work whose caller
    // has given up is skipped, so calls to a hung application do not pile up.
    template <typename Value>
    std::optional<Value> call(std::function<std::optional<Value>(Clock::time_point)> work,
                              std::chrono::milliseconds limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        auto answer = std::make_shared<Answer<Value>>();
        invoke([answer, deadline, work = std::move(work)] {
            std::optional<Value> value;
            if (Clock::now() < deadline)
                value = work(deadline);
            std::lock_guard lock(answer->mutex);
            answer->value = std::move(value);
            answer->done = true;
            answer->ready.notify_all();
        });
        std::unique_lock lock(answer->mutex);
        if (!answer->ready.wait_until(lock, deadline, [&] { return answer->done; }))
            return std::nullopt;
        return std::move(answer->value);
    }

    // Always queued on this thread's context, never run in the caller's thread.
    void invoke(std::function<void()> work)
    {
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context_);
        g_source_unref(source);
    }

    bool isConnected() const { return connected_; }
    FocusTracker& focusTracker() { return *tracker_; }

private:
    // Keeps its own references: the object may be destroyed on this very thread.
    void run()
    {
        GMainContext* context = g_main_context_ref(context_);
        GMainLoop* loop = g_main_loop_ref(loop_);
        g_main_context_push_thread_default(context);
        // Without an accessibility bus libatspi would abort the process on first use.
        connected_ = atspi_get_a11y_bus() != nullptr && atspi_init() >= 0;
        const std::shared_ptr<FocusTracker> tracker = tracker_;
        if (connected_) {
            atspi_set_main_context(context);
            atspi_set_timeout(libraryCallLimitMs, libraryCallLimitMs);
            tracker->start();
        }
        DesktopAccessibilitySwitch::turnOn();
        g_main_loop_run(loop);
        tracker->stop();
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::atomic<bool> connected_{false};
    std::shared_ptr<FocusTracker> tracker_ = std::make_shared<FocusTracker>();
};

namespace {

AtspiElement::~AtspiElement()
{
    // Released on the thread that owns libatspi's caches; leaked if it is gone.
    if (auto thread = thread_.lock())
        thread->invoke([accessible = accessible_] { g_object_unref(accessible); });
}

AtspiAccessible* atspiObject(const Accessibility::Element& element)
{
    const auto* atspiElement = dynamic_cast<const AtspiElement*>(element.get());
    return atspiElement ? atspiElement->accessible() : nullptr;
}

} // namespace

AtspiAccessibility::AtspiAccessibility(Workspace& workspace)
    : workspace_(workspace), thread_(std::make_shared<Thread>())
{
    thread_->start();
}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::isOnMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

std::optional<Accessibility::Element> AtspiAccessibility::focusedElement()
{
    const auto frontmost = workspace_.frontmostApplication();
    if (frontmost && workspace_.isCurrentApplication(*frontmost) && isOnMainThread())
        return ownProcess_.focusedElement();
    const qint64 processId = frontmost ? frontmost->processIdentifier : 0;
    std::weak_ptr<Thread> owner = thread_;
    return thread_->call<Element>(
        [processId, owner, thread = thread_.get()](Clock::time_point deadline) -> std::optional<Element> {
            if (!thread->isConnected())
                return std::nullopt;
            AtspiAccessible* focused = thread->focusTracker().currentFocus(processId);
            if (!focused)
                focused = searchFocus(processId, deadline);
            if (!focused)
                return std::nullopt;
            return Element(std::make_shared<AtspiElement>(focused, owner));
        },
        searchLimit);
}

std::optional<QString> AtspiAccessibility::stringAttribute(const Element& element, Attribute attribute)
{
    if (OwnProcessAccessibility::owns(element))
        return isOnMainThread() ? ownProcess_.stringAttribute(element, attribute) : std::nullopt;
    AtspiAccessible* accessible = atspiObject(element);
    if (!accessible)
        return std::nullopt;
    return thread_->call<QString>(
        [element, accessible, attribute](Clock::time_point) -> std::optional<QString> {
            switch (attribute) {
            case Attribute::selectedText: return selectedText(accessible);
            case Attribute::title: return title(accessible);
            case Attribute::role: return role(accessible);
            case Attribute::subrole: return std::nullopt;
            }
            return std::nullopt;
        },
        callLimit);
}

std::optional<Accessibility::Element> AtspiAccessibility::window(const Element& element)
{
    if (OwnProcessAccessibility::owns(element))
        return isOnMainThread() ? ownProcess_.window(element) : std::nullopt;
    AtspiAccessible* accessible = atspiObject(element);
    if (!accessible)
        return std::nullopt;
    std::weak_ptr<Thread> owner = thread_;
    return thread_->call<Element>(
        [element, accessible, owner](Clock::time_point) -> std::optional<Element> {
            AtspiAccessible* window = containingWindow(accessible);
            if (!window)
                return std::nullopt;
            return Element(std::make_shared<AtspiElement>(window, owner));
        },
        callLimit);
}
