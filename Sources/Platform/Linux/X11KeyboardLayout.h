#pragma once

#include "Platform/KeyboardLayout.h"

#include <QObject>
#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

// Key texts of the X server's current keymap and layout group, converted by xkbcommon.
// Each call reads the keymap afresh, so a layout switched meanwhile is taken into account.
// Changes are watched through XKB's notifications on an own X connection, whose socket the
// main thread's event loop watches.
class X11KeyboardLayout : public KeyboardLayout {
public:
    X11KeyboardLayout();
    ~X11KeyboardLayout() override;

    std::optional<QString> character(MacKeyCode key) override;
    bool isRightOptionAltGr() override;
    void setChangeHandler(ChangeHandler handler) override;

private:
    bool startWatching();
    void stopWatching();
    void readEvents();

    // Receives the socket's callbacks; they end with the watch.
    QObject context_;
    Display* display_ = nullptr;
    int xkbEventBase_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    ChangeHandler handler_;
};
