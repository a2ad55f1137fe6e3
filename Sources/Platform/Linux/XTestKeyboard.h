#pragma once

#include "Platform/Linux/X11OwnKeyEvents.h"
#include "Platform/SyntheticKeyboard.h"

#include <vector>

typedef struct _XDisplay Display;

// The paste keystroke through the XTEST extension, on an own connection to the X server.
// X11 key events carry no modifier flags of their own: the server's current modifier state
// applies, so modifier keys that are down are released first and pressed again after.
class XTestKeyboard : public SyntheticKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard() override;

    bool postPasteKeystroke() override;

private:
    bool connect();
    std::vector<unsigned> heldModifierKeys();
    void fake(const std::vector<X11OwnKeyEvents::Key>& keys);

    Display* display_ = nullptr;
};
