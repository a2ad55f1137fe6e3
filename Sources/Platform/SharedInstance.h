#pragma once

#include <atomic>
#include <memory>

// The process-wide instance behind a type's shared(): the system's own, made on first use
// and kept until the process ends, unless a test has put another in its place.
template <typename T>
class SharedInstance {
public:
    template <typename MakeSystem>
    static T& get(MakeSystem makeSystem)
    {
        if (T* replaced = replacement().load())
            return *replaced;
        static T* const system = std::unique_ptr<T>(makeSystem()).release();
        return *system;
    }

    static void replace(T* instance) { replacement().store(instance); }

private:
    static std::atomic<T*>& replacement()
    {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }
};
