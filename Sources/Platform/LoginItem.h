#pragma once

#include <QString>
#include <optional>

// Whether the program starts by itself when the user logs in. Main thread.
class LoginItem {
public:
    enum class Status { notRegistered, enabled };

    virtual ~LoginItem() = default;

    // Read from the system every time, so a change made elsewhere shows at once.
    virtual Status status() = 0;
    // Each gives none on success, else the reason in the user's words; the registration
    // then stays as it was.
    virtual std::optional<QString> registerMainApp() = 0;
    virtual std::optional<QString> unregisterMainApp() = 0;

    static LoginItem& shared();
    static void setShared(LoginItem* item);
};
