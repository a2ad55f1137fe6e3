#pragma once

// Whether this session lets the program watch the keyboard globally and type into other
// applications: the permission that every keyboard feature depends on.
class KeyboardAccess {
public:
    virtual ~KeyboardAccess() = default;

    // With prompt true and no access, the user is shown how to grant it where the system
    // has such a guide. Any thread.
    virtual bool isTrusted(bool prompt) = 0;

    static KeyboardAccess& shared();
    static void setShared(KeyboardAccess* access);
};
