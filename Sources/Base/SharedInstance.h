#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// The process-wide instance behind a type's shared(). The program installs the real one at
// start and a test's fake installs itself for its lifetime; installing nullptr takes it away.
template <typename T> class SharedInstance {
public:
    // The installed instance. With none installed the process stops with a message naming
    // the type: code under test must never fall back to the real desktop unnoticed.
    static T& get(const char* typeName)
    {
        T* instance = slot().load();
        if (!instance)
            qFatal("No %s is installed: the program installs one at start, a test installs its fake", typeName);
        return *instance;
    }

    // The installed instance, else one made on first use and kept until the process ends.
    // Only for types whose own instance needs nothing of the operating system's services.
    template <typename Make> static T& getOrMake(Make make)
    {
        if (T* instance = slot().load())
            return *instance;
        static T* const made = std::unique_ptr<T>(make()).release();
        return *made;
    }

    static void install(T* instance) { slot().store(instance); }

private:
    static std::atomic<T*>& slot()
    {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }
};
