/*
 * Claims the tray selection for a tiny window on a private X connection, then asks the server who
 * owns it to learn whether the claim took. Closing the connection destroys the window and so gives
 * up the selection.
 */
#include "SystemTraySelection.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

SystemTraySelection::SystemTraySelection() : connection_(xcb_connect(nullptr, nullptr))
{
    // xcb_connect never returns null: a failed connection is an object carrying an error, which
    // the destructor still has to release.
    if (xcb_connection_has_error(connection_))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t owner = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "_NET_SYSTEM_TRAY_S0";
    auto* atom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return;
    xcb_set_selection_owner(connection_, owner, atom->atom, XCB_CURRENT_TIME);
    auto* reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr);
    held_ = reply && reply->owner == owner;
    std::free(reply);
    std::free(atom);
}

SystemTraySelection::~SystemTraySelection()
{
    xcb_disconnect(connection_);
}
