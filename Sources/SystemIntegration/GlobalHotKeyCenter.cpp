/*
 * Keeps a table of hot keys by identifier and brings the system's registrations in line with it.
 * An entry without a reference is known here but not on the keyboard, either because everything is
 * suspended or because the system refused it at a resume. A press travels from the system's
 * handler through fire() to the entry's own handler. One non-recursive mutex guards the table, the
 * blocked set and the counters; methods ending in Locked expect the caller to hold it, while
 * handlers and notifications run after its release.
 */
#include "SystemIntegration/GlobalHotKeyCenter.h"

#include "Base/NotificationCenter.h"
#include "Base/SharedInstance.h"
#include "Platform/CarbonModifiers.h"
#include "Platform/MacKeyCode.h"
#include "SystemIntegration/NotificationNames.h"

namespace {

// "ELWM": the signature of every hot key this program registers.
constexpr quint32 signature = ('E' << 24) | ('L' << 16) | ('W' << 8) | 'M';

// The keystroke that text insertion sends to paste. Grabbed as a hot key it would swallow
// every paste, dictations included, so it is refused like a combination held elsewhere.
constexpr GlobalHotKeyCenter::Combination pasteKeystroke{MacKeyCode::v.value, CarbonModifiers::command};

} // namespace

GlobalHotKeyCenter& GlobalHotKeyCenter::shared()
{
    return SharedInstance<GlobalHotKeyCenter>::get("GlobalHotKeyCenter");
}

void GlobalHotKeyCenter::setShared(GlobalHotKeyCenter* center)
{
    SharedInstance<GlobalHotKeyCenter>::install(center);
}

GlobalHotKeyCenter::GlobalHotKeyCenter(std::unique_ptr<HotKeySystem> system) : system_(std::move(system)) {}

// The notification goes out even on failure, because a refusal may have changed the blocked set.
// If the event handler cannot be installed, the combination is not tried and not marked as
// blocked.
std::optional<quint32> GlobalHotKeyCenter::registerHotKey(quint32 keyCode, quint32 modifiers, Handler handler)
{
    std::optional<quint32> result;
    {
        std::lock_guard lock(lock_);
        if (installEventHandlerLocked()) {
            // A refused attempt uses up its number as well: if 1 is refused, the next attempt gets
            // 2.
            const quint32 identifier = nextIdentifier_++;
            const Combination combination{keyCode, modifiers};
            if (suspendCount_ > 0) {
                // Success here only means remembered. The system may still refuse the combination
                // at the final resume, and the identifier stays valid then.
                entries_[identifier] = Entry{combination, std::move(handler), std::nullopt};
                result = identifier;
            } else if (const auto reference = activateLocked(combination, identifier)) {
                entries_[identifier] = Entry{combination, std::move(handler), reference};
                result = identifier;
            }
        }
    }
    postChanged();
    return result;
}

void GlobalHotKeyCenter::unregisterHotKey(quint32 identifier)
{
    {
        std::lock_guard lock(lock_);
        const auto found = entries_.find(identifier);
        if (found != entries_.end()) {
            if (found->second.reference)
                system_->unregisterHotKey(*found->second.reference);
            // An entry refused at a resume has no reference but left its combination marked as
            // blocked; the mark goes with it.
            blockedCombinations_.erase(found->second.combination);
            entries_.erase(found);
        }
    }
    postChanged();
}

void GlobalHotKeyCenter::suspendAll()
{
    std::lock_guard lock(lock_);
    // Only the step from 0 to 1 touches the keyboard. After two calls the count is 2, the first
    // resumeAll() merely lowers it to 1, and the second brings the hot keys back.
    if (suspendCount_++ != 0)
        return;
    for (auto& [identifier, entry] : entries_) {
        if (entry.reference) {
            system_->unregisterHotKey(*entry.reference);
            entry.reference.reset();
        }
    }
    logger_.info(QStringLiteral("Global hotkeys suspended."));
}

void GlobalHotKeyCenter::resumeAll()
{
    {
        std::lock_guard lock(lock_);
        // A resume without a matching suspend leaves the count at 0 and announces nothing.
        if (suspendCount_ < 1)
            return;
        if (--suspendCount_ == 0) {
            for (auto& [identifier, entry] : entries_) {
                // An entry refused now keeps an empty reference and is tried again after the next
                // full suspend and resume.
                if (!entry.reference)
                    entry.reference = activateLocked(entry.combination, identifier);
            }
            logger_.info(QStringLiteral("Global hotkeys resumed."));
        }
    }
    postChanged();
}

bool GlobalHotKeyCenter::isRegistrationBlocked(quint32 keyCode, quint32 modifiers) const
{
    std::lock_guard lock(lock_);
    return blockedCombinations_.count(Combination{keyCode, modifiers}) > 0;
}

bool GlobalHotKeyCenter::installEventHandlerLocked()
{
    if (eventHandlerInstalled_)
        return true;
    // Every pressed event that reaches us is taken as one of ours, whatever its signature.
    const int status = system_->installPressedHandler([this](HotKeySystem::HotKeyId id) { fire(id.id); });
    // The flag stays false on failure, so the next registration tries the installation again.
    if (status != 0) {
        logger_.error(QStringLiteral("InstallEventHandler failed: OSStatus %1"), {status});
        return false;
    }
    eventHandlerInstalled_ = true;
    return true;
}

std::optional<HotKeySystem::Handle> GlobalHotKeyCenter::activateLocked(const Combination& combination,
                                                                       quint32 identifier)
{
    // The paste keystroke skips the system call and keeps this preset refusal. Only the exact pair
    // is caught: the same key with Shift added goes to the system.
    HotKeySystem::Registration registration{HotKeySystem::heldElsewhere, std::nullopt};
    if (combination != pasteKeystroke)
        registration =
            system_->registerHotKey(MacKeyCode(combination.keyCode), combination.modifiers, {signature, identifier});
    if (registration.status == 0 && registration.handle) {
        blockedCombinations_.erase(combination);
        logger_.info(QStringLiteral("Global hotkey registered (identifier %1)."), {identifier});
        return registration.handle;
    }
    blockedCombinations_.insert(combination);
    logger_.error(QStringLiteral("RegisterEventHotKey failed: OSStatus %1"), {registration.status});
    return std::nullopt;
}

void GlobalHotKeyCenter::fire(quint32 identifier)
{
    Handler handler;
    {
        std::lock_guard lock(lock_);
        const auto found = entries_.find(identifier);
        if (found == entries_.end())
            return;
        // Copied so that it can run after the lock is released. The handler may then register,
        // unregister or suspend hot keys without deadlocking, and its function object survives
        // even if its own entry is erased meanwhile.
        handler = found->second.handler;
    }
    if (handler)
        handler();
}

// Call it without holding the lock: an observer may ask isRegistrationBlocked(), which takes the
// same mutex.
void GlobalHotKeyCenter::postChanged()
{
    NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchGlobalHotKeyRegistrationChanged);
}
