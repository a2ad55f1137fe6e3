#include "Support/Linux/ProgramAccessibility.h"

#include <atspi/atspi.h>
#include <memory>

namespace ProgramAccessibility {
namespace {

// A window holds its buttons a few levels down; none of the program's is deeper than this.
constexpr int deepestLevel = 24;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

struct FreeText {
    void operator()(gchar* text) const { g_free(text); }
};

bool connected()
{
    // Without an accessibility bus libatspi would end the process on its first call.
    static const bool connected = atspi_get_a11y_bus() != nullptr && atspi_init() >= 0;
    return connected;
}

// Whether the call that set `error` failed; clears it either way.
bool failed(GError*& error)
{
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return failed;
}

// Hidden widgets and pages that are not shown are passed over with everything inside them.
// False when the process did not answer.
bool collectShownButtons(AtspiAccessible* node, int level, QStringList& names)
{
    if (level > deepestLevel)
        return true;
    const std::unique_ptr<AtspiStateSet, Unref> states(atspi_accessible_get_state_set(node));
    if (!states)
        return false;
    if (!atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING))
        return true;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(node, &error);
    if (failed(error))
        return false;
    if (role == ATSPI_ROLE_PUSH_BUTTON) {
        const std::unique_ptr<gchar, FreeText> name(atspi_accessible_get_name(node, &error));
        if (failed(error) || !name)
            return false;
        names << QString::fromUtf8(name.get());
        return true;
    }
    const gint count = atspi_accessible_get_child_count(node, &error);
    if (failed(error))
        return false;
    for (gint i = 0; i < count; ++i) {
        const Accessible child(atspi_accessible_get_child_at_index(node, i, &error));
        if (failed(error) || !child || !collectShownButtons(child.get(), level + 1, names))
            return false;
    }
    return true;
}

Accessible applicationOf(qint64 processId)
{
    const Accessible desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    GError* error = nullptr;
    const gint applications = atspi_accessible_get_child_count(desktop.get(), &error);
    if (failed(error))
        return nullptr;
    for (gint a = 0; a < applications; ++a) {
        Accessible application(atspi_accessible_get_child_at_index(desktop.get(), a, &error));
        if (failed(error) || !application)
            continue;
        const guint process = atspi_accessible_get_process_id(application.get(), &error);
        if (!failed(error) && process == processId)
            return application;
    }
    return nullptr;
}

} // namespace

std::optional<QStringList> shownButtons(qint64 processId)
{
    if (!connected())
        return std::nullopt;
    const Accessible application = applicationOf(processId);
    if (!application)
        return std::nullopt;
    // What libatspi would keep of a read may be older than the process's widgets at the next.
    atspi_accessible_set_cache_mask(application.get(), ATSPI_CACHE_NONE);
    QStringList names;
    if (!collectShownButtons(application.get(), 0, names))
        return std::nullopt;
    return names;
}

} // namespace ProgramAccessibility
