#pragma once

#include <mutex>
#include <utility>

// A value reachable only inside its own lock, for a few steps at a time.
template <typename T> class Locked {
public:
    Locked() = default;
    explicit Locked(T initial) : value_(std::move(initial)) {}

    template <typename Fn> decltype(auto) withLock(Fn&& fn)
    {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }

    T copy() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};
