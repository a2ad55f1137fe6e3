#pragma once

#include "Base/Logger.h"
#include "Platform/KeyEventTap.h"
#include "SystemIntegration/KeyAction.h"
#include "SystemIntegration/KeyState.h"
#include "SystemIntegration/TriggerKey.h"

#include <QObject>
#include <memory>
#include <mutex>
#include <vector>

// Watches the trigger key in every application and turns its presses and releases into
// key states and dictation actions. Holding the key is push-to-talk; a tap's end is held
// back for a moment so that a second press can make it a double tap, which cancels the
// first take and toggles hands-free recording. Another key going down while the trigger key
// is held makes a chord (AltGr characters, Ctrl shortcuts), not a dictation: the take is
// cancelled at once, and its release neither ends it nor counts as a tap. Callbacks always
// arrive on the main thread, on a later pass of the event loop, never inside the key
// handling itself.
class ShortcutManager : public QObject {
    Q_OBJECT

public:
    ShortcutManager(TriggerKey triggerKey, std::unique_ptr<KeyEventTap> tap);
    ~ShortcutManager() override;

    // A new key counts from the next modifier change; the key state is kept until the next
    // start.
    TriggerKey triggerKey() const { return triggerKey_; }
    void setTriggerKey(TriggerKey key) { triggerKey_ = key; }

    // Starts or restarts watching, from an idle key state. May report a ShortcutError by
    // contract, but never does: a watch that cannot start shows in hasEventTap, isMonitoring
    // and the log.
    void startMonitoring();
    // Stops watching and forgets the key state; a take that is running receives no end.
    void stopMonitoring();
    // The X11 watch sees the keys of every window, this program's own included, so no
    // further event monitors exist beside it: monitoring means that the watch runs.
    bool isMonitoring() const { return hasEventTap(); }
    bool hasEventTap() const { return hasTap_; }

    // Whether this session lets the program watch keys; see KeyboardAccess.
    static bool checkAccessibilityPermissions(bool prompt);

signals:
    // Reach the receivers connected when the delivery runs, not when it was queued.
    void keyStateChanged(KeyState state);
    void keyActionTriggered(KeyAction action);

private:
    enum class Decision { active, inactive, noDecision };

    void setupEventTap();
    void handleEvent(const KeyEventTap::FlagsChanged& event);
    bool isOtherModifierPress(const KeyEventTap::FlagsChanged& event) const;
    Decision evaluateTrigger(qint64 keyCode, quint64 rawFlags, bool isFunctionKeySet) const;
    void updateTriggerState(bool isActive);
    void cancelChordedTake();
    void deliver(std::optional<KeyState> state, std::vector<KeyAction> actions);
    void scheduleDeferredEnd(quint64 generation);
    void deliverDeferredEnd(quint64 generation);

    Logger logger_{QStringLiteral("ShortcutManager")};
    std::unique_ptr<KeyEventTap> tap_;
    bool hasTap_ = false;

    std::mutex stateLock_;
    bool isKeyDown_ = false;
    double lastPressTimestamp_ = 0;
    bool isDoubleTapActive_ = false;
    bool isEndPending_ = false;
    quint64 pendingEndGeneration_ = 0;
    // The key is still down, but another key joined it and its take was cancelled.
    bool isChorded_ = false;

    TriggerKey triggerKey_;
};
