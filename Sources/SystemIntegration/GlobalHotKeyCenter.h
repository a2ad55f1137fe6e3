#pragma once

#include "Base/Logger.h"
#include "Platform/HotKeySystem.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

// Owns the program's system-wide hot keys: registers them, calls their handlers when they
// are pressed, remembers which combinations the system refused, and can take all of them off
// the keyboard for a while (so that a shortcut recorder can capture the very keys that are
// registered) and put them back. Every change is announced with
// ellowMarchGlobalHotKeyRegistrationChanged on the calling thread, after the lock is released.
class GlobalHotKeyCenter {
public:
    struct Combination {
        quint32 keyCode = 0;
        // CarbonModifiers bits.
        quint32 modifiers = 0;
        auto operator<=>(const Combination&) const = default;
    };
    using Handler = std::function<void()>;

    // The process's centre; the program installs one on the system's hot keys.
    static GlobalHotKeyCenter& shared();
    static void setShared(GlobalHotKeyCenter* center);
    explicit GlobalHotKeyCenter(std::unique_ptr<HotKeySystem> system);

    // A new identifier, or none when the combination could not be registered. While
    // suspended, the combination is only remembered and registered at the final resume.
    std::optional<quint32> registerHotKey(quint32 keyCode, quint32 modifiers, Handler handler);
    // Unknown identifiers are accepted silently.
    void unregisterHotKey(quint32 identifier);
    // Nests; the first takes every hot key off the keyboard, keeping the entries.
    void suspendAll();
    // Undoes one suspendAll(); the last puts every hot key back.
    void resumeAll();
    // Whether the last attempt to register this combination was refused.
    bool isRegistrationBlocked(quint32 keyCode, quint32 modifiers) const;

private:
    struct Entry {
        Combination combination;
        Handler handler;
        std::optional<HotKeySystem::Handle> reference;
    };

    bool installEventHandlerLocked();
    std::optional<HotKeySystem::Handle> activateLocked(const Combination& combination, quint32 identifier);
    void fire(quint32 identifier);
    void postChanged();

    Logger logger_{QStringLiteral("GlobalHotKey")};
    std::unique_ptr<HotKeySystem> system_;
    mutable std::mutex lock_;
    std::map<quint32, Entry> entries_;
    std::set<Combination> blockedCombinations_;
    bool eventHandlerInstalled_ = false;
    quint32 nextIdentifier_ = 1;
    qint64 suspendCount_ = 0;
};
