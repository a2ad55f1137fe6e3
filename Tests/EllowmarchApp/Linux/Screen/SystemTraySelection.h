#pragma once

#include <cstdint>

struct xcb_connection_t;

// Holds the X server's system-tray selection (_NET_SYSTEM_TRAY_S0) on a connection of its own,
// so that the program finds a tray and makes its status menu, as it does on a desktop with a
// panel. It embeds nothing: the tray icon itself is never shown. For the holder's lifetime.
class SystemTraySelection {
public:
    SystemTraySelection();
    ~SystemTraySelection();
    SystemTraySelection(const SystemTraySelection&) = delete;
    SystemTraySelection& operator=(const SystemTraySelection&) = delete;

    bool isHeld() const { return held_; }

private:
    xcb_connection_t* connection_ = nullptr;
    bool held_ = false;
};
