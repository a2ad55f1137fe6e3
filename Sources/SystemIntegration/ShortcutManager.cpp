/*
 * Turns raw modifier events into push-to-talk and hands-free actions. An event enters at
 * handleEvent, is tested as a chord, then judged by evaluateTrigger; updateTriggerState compares
 * the verdict with the stored key state under stateLock_ and picks the actions, which deliver
 * posts to the main scheduler once the lock is released. The end of a short hold takes its own
 * path: scheduleDeferredEnd starts a timer, and deliverDeferredEnd emits the end if its generation
 * is still current. Other keys come in through cancelChordedTake.
 */
#include "SystemIntegration/ShortcutManager.h"

#include "Base/Scheduler.h"
#include "Platform/EventFlags.h"
#include "Platform/KeyboardAccess.h"
#include "Platform/MacKeyCode.h"
#include "Platform/ModifierKeyState.h"

#include <QPointer>

namespace {

// A hold shorter than this is a tap, whose end must wait; from 0.3 on, the release ends the take
// at once.
constexpr double shortestHold = 0.3;
// Counted from the release of the tap, not from its press: a second press within this time makes
// the double tap.
constexpr double deferredEndDelay = 0.35;

} // namespace

ShortcutManager::ShortcutManager(TriggerKey triggerKey, std::unique_ptr<KeyEventTap> tap)
    : tap_(std::move(tap)), triggerKey_(triggerKey)
{
}

ShortcutManager::~ShortcutManager()
{
    // The tap's callbacks hold a bare this, so it has to be stopped before the members go.
    stopMonitoring();
}

bool ShortcutManager::checkAccessibilityPermissions(bool prompt)
{
    return KeyboardAccess::shared().isTrusted(prompt);
}

void ShortcutManager::startMonitoring()
{
    stopMonitoring();
    if (!checkAccessibilityPermissions(false)) {
        logger_.error(QStringLiteral("Bedienungshilfen-Berechtigung fehlt noch. Starte Fallback-Monitore..."));
        // A refusal does not end the start: the prompt is requested and the tap is tried all the
        // same.
        checkAccessibilityPermissions(true);
    }
    setupEventTap();
    logger_.info(QStringLiteral("ShortcutManager gestartet. Trigger: %1, EventTap aktiv: %2"),
                 {triggerKey_.rawValue(), hasTap_});
    // Reported but not fatal: the watch keeps running, and since the handlers read triggerKey_ at
    // each event, another key set later works without a restart.
    if (hasTap_ && triggerKey_ == TriggerKey::fnKey && !tap_->reportsFunctionKey()) {
        logger_.error(QStringLiteral("Die Fn-Taste wird unter X11 nicht gemeldet: mit diesem Trigger startet kein "
                                     "Diktat. Bitte die rechte Alt- oder die rechte Strg-Taste wählen."));
    }
}

// The second attempt mirrors the fallback level of other systems; on X11 it simply retries
// a display that was not reachable a moment ago.
void ShortcutManager::setupEventTap()
{
    auto handler = [this](const KeyEventTap::FlagsChanged& event) { handleEvent(event); };
    auto otherKeyDown = [this] { cancelChordedTake(); };
    hasTap_ = tap_->start(handler, otherKeyDown);
    if (hasTap_)
        return;
    logger_.info(QStringLiteral("cghidEventTap nicht verfügbar, versuche cgSessionEventTap..."));
    hasTap_ = tap_->start(handler, otherKeyDown);
    if (!hasTap_)
        logger_.error(
            QStringLiteral("CGEventTap konnte nicht erstellt werden (Berechtigung fehlt möglicherweise noch)."));
}

void ShortcutManager::stopMonitoring()
{
    // Called before stateLock_ is taken, so that a handler running at this moment can still get
    // the lock and finish.
    tap_->stop();
    hasTap_ = false;
    std::lock_guard lock(stateLock_);
    isKeyDown_ = false;
    isEndPending_ = false;
    isDoubleTapActive_ = false;
    isChorded_ = false;
    // Outdates a timer that is still scheduled: after a quick restart and a new tap, isEndPending_
    // alone could not tell the old timer from the new one.
    ++pendingEndGeneration_;
}

void ShortcutManager::handleEvent(const KeyEventTap::FlagsChanged& event)
{
    // Has an effect only if the trigger was already down. Shift pressed during a hold cancels the
    // take, while Shift held before the trigger does not prevent one.
    if (isOtherModifierPress(event))
        cancelChordedTake();
    const bool isFunctionKeySet = event.flags & EventFlags::function;
    const Decision decision = evaluateTrigger(event.keyCode.value, event.flags, isFunctionKeySet);
    if (decision != Decision::noDecision)
        updateTriggerState(decision == Decision::active);
}

// A modifier key that went down and is not the trigger key itself: the left twin of the
// trigger key counts as well, being a key of its own.
bool ShortcutManager::isOtherModifierPress(const KeyEventTap::FlagsChanged& event) const
{
    const std::optional<quint64> keyFlags = ModifierKeyState::flagsOf(event.keyCode);
    // The key's own side bit is set in the event when it went down and missing when it was
    // released, so releases drop out here, as do keys without modifier flags.
    if (!keyFlags || !(event.flags & *keyFlags & EventFlags::sideBits))
        return false;
    switch (triggerKey_.value()) {
    // Fn is none of the modifier keys that have flags of their own.
    case TriggerKey::fnKey: return true;
    case TriggerKey::rightOption: return event.keyCode != MacKeyCode::rightOption;
    case TriggerKey::rightCommand: return event.keyCode != MacKeyCode::rightCommand;
    }
    return false;
}

// With device bits present they decide; without, the either-side bit and the key code do.
ShortcutManager::Decision ShortcutManager::evaluateTrigger(qint64 keyCode, quint64 rawFlags,
                                                           bool isFunctionKeySet) const
{
    auto decide = [&](quint64 leftBit, quint64 rightBit, quint64 eitherBit, qint64 rightKeyCode) {
        // The key code is ignored here, since the bits tell which sides are down. If both Option
        // keys are held and the right one is released, just leftOption remains and the result is
        // inactive, although the either-side bit is still set.
        if (rawFlags & (leftBit | rightBit))
            return (rawFlags & rightBit) ? Decision::active : Decision::inactive;
        if (!(rawFlags & eitherBit))
            return Decision::inactive;
        // The either-side bit without a side could come from the left key, so an event of any
        // other key leaves the state as it was.
        return keyCode == rightKeyCode ? Decision::active : Decision::noDecision;
    };
    switch (triggerKey_.value()) {
    case TriggerKey::fnKey: return isFunctionKeySet ? Decision::active : Decision::inactive;
    case TriggerKey::rightOption:
        return decide(EventFlags::leftOption, EventFlags::rightOption, EventFlags::option,
                      MacKeyCode::rightOption.value);
    case TriggerKey::rightCommand:
        return decide(EventFlags::leftCommand, EventFlags::rightCommand, EventFlags::command,
                      MacKeyCode::rightCommand.value);
    }
    return Decision::noDecision;
}

void ShortcutManager::updateTriggerState(bool isActive)
{
    std::vector<KeyAction> actions;
    std::optional<quint64> deferredGeneration;
    {
        std::lock_guard lock(stateLock_);
        // Events of other modifiers also get here with the trigger unchanged; without this test,
        // Shift during a hold would start a second take.
        if (isActive == isKeyDown_)
            return;
        const double now = Scheduler::main().now();
        isKeyDown_ = isActive;
        if (!isActive) {
            // Tested before the hold time, because a chord's take is already cancelled: even a
            // short one must not leave an end pending. The exchange also clears the flag for the
            // next press.
            if (std::exchange(isChorded_, false)) {
                isDoubleTapActive_ = false;
            } else if (isDoubleTapActive_) {
                isDoubleTapActive_ = false;
            } else if (now - lastPressTimestamp_ < shortestHold) {
                // Pressed at 10.0 and released at 10.2, the hold is 0.2, below 0.3: the end is
                // held back under a new generation. Released at 10.5, it would go out directly.
                isEndPending_ = true;
                deferredGeneration = ++pendingEndGeneration_;
            } else {
                actions = {KeyAction::pushToTalkEnd};
            }
        } else if (isEndPending_) {
            // The second press withdraws the pending end, so the first take gets a cancel instead.
            // The release of this press then yields no action, as isDoubleTapActive_ is set, and
            // hands-free recording goes on.
            isEndPending_ = false;
            ++pendingEndGeneration_;
            isDoubleTapActive_ = true;
            logger_.info(QStringLiteral("Double-Tap erkannt, erster Tap wird verworfen und Hands-Free umgeschaltet."));
            actions = {KeyAction::pushToTalkCancel, KeyAction::handsFreeToggle};
        } else {
            isDoubleTapActive_ = false;
            lastPressTimestamp_ = now;
            actions = {KeyAction::pushToTalkStart};
        }
    }
    logger_.debug(QStringLiteral("Trigger State geändert: %1"),
                  {isActive ? QStringLiteral("Pressed") : QStringLiteral("Released")});
    // The state change is posted before the timer is set, and both happen outside the lock.
    deliver(isActive ? KeyState::pressed : KeyState::released, std::move(actions));
    if (deferredGeneration)
        scheduleDeferredEnd(*deferredGeneration);
}

// Once per hold: further keys of the same chord change nothing.
void ShortcutManager::cancelChordedTake()
{
    {
        std::lock_guard lock(stateLock_);
        if (!isKeyDown_ || isChorded_)
            return;
        isChorded_ = true;
    }
    logger_.info(QStringLiteral("Weitere Taste zum Trigger gedrückt: Tastenkombination, kein Diktat."));
    deliver(std::nullopt, {KeyAction::pushToTalkCancel});
}

void ShortcutManager::deliver(std::optional<KeyState> state, std::vector<KeyAction> actions)
{
    QPointer<ShortcutManager> weakSelf(this);
    // One posted task carries the state and its actions, which keeps their order: state first,
    // then cancel before toggle.
    Scheduler::main().post([weakSelf, state, actions = std::move(actions)] {
        if (!weakSelf)
            return;
        if (state)
            emit weakSelf->keyStateChanged(*state);
        for (KeyAction action : actions) {
            // Checked again before each signal, as a receiver of the previous one may have deleted
            // the manager.
            if (!weakSelf)
                return;
            emit weakSelf->keyActionTriggered(action);
        }
    });
}

void ShortcutManager::scheduleDeferredEnd(quint64 generation)
{
    QPointer<ShortcutManager> weakSelf(this);
    Scheduler::main().schedule(deferredEndDelay, [weakSelf, generation] {
        if (weakSelf)
            weakSelf->deliverDeferredEnd(generation);
    });
}

void ShortcutManager::deliverDeferredEnd(quint64 generation)
{
    {
        std::lock_guard lock(stateLock_);
        // The flag alone is not enough. Tap one schedules generation 1, the second press raises it
        // to 2, and a further quick tap pends as 3: the first timer finds the flag set, but 1 is
        // not 3, and it returns.
        if (!isEndPending_ || pendingEndGeneration_ != generation)
            return;
        isEndPending_ = false;
    }
    // Emitted directly, as the timer already runs on the main scheduler, and after the lock is
    // released: a receiver that calls stopMonitoring takes the same non-recursive mutex.
    emit keyActionTriggered(KeyAction::pushToTalkEnd);
}
