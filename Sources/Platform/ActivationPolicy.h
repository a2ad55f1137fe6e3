#pragma once

// Whether the program shows among the user's running applications (regular) or only by its
// status item (accessory). Where the desktop has a task bar, an accessory program keeps its
// windows off it. Main thread.
class ActivationPolicy {
public:
    enum class Policy { regular, accessory };

    virtual ~ActivationPolicy() = default;

    virtual Policy policy() const = 0;
    // Applies to the windows the program has and to every window it opens later.
    virtual void setPolicy(Policy policy) = 0;

    static ActivationPolicy& shared();
    static void setShared(ActivationPolicy* policy);
};
