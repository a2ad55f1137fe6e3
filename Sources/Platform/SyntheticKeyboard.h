#pragma once

// Types the paste keystroke into whatever window has the keyboard focus.
class SyntheticKeyboard {
public:
    virtual ~SyntheticKeyboard() = default;

    // Command+V, which is Ctrl+V here, with no other modifier in effect: modifier keys the
    // user still holds are released around it. Blocks about 15 ms between key down and key
    // up. False when the keystroke could not be posted. Main thread.
    virtual bool postPasteKeystroke() = 0;

    static SyntheticKeyboard& shared();
    static void setShared(SyntheticKeyboard* keyboard);
};
