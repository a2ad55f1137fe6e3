/*
 * Drives the shortcut manager with a fake key tap and virtual time and compares the signals it
 * emits, in order, with an expected list. start() wires both signals into one event list. A test
 * then presses and releases keys, moves the clock, and reads the list through delivered(), which
 * first runs the queued callbacks and then empties the list. Further tests cover the log output,
 * the parsing of trigger key names and the texts in German and English.
 */
#include "Base/PreferredLanguages.h"
#include "Platform/EventFlags.h"
#include "Platform/Testing/FakeKeyEventTap.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "SystemIntegration/ShortcutError.h"
#include "SystemIntegration/ShortcutManager.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Left and right Option share the option flag and differ in key code and device bit, so the tests
// need both codes.
const MacKeyCode leftOptionKey(58);
const MacKeyCode rightOptionKey(61);

const MacKeyCode rightCommandKey(54);

class ShortcutManagerTest : public testing::Test {
protected:
    // Runs before each test body, so callbacks the manager queues for the main thread wait in the
    // virtual scheduler until a test lets them run.
    void SetUp() override { scheduler.makeMain(); }

    // Calling this again within a test replaces the manager and its fake tap, so each case of a
    // loop begins with no key down. With tapAvailable false the fake refuses to start.
    void start(TriggerKey key, bool tapAvailable = true)
    {
        auto fake = std::make_unique<FakeKeyEventTap>();
        fake->available = tapAvailable;
        // The next line moves ownership to the manager, so the raw pointer has to be taken first.
        // It must not be used once the manager is gone.
        tap = fake.get();
        manager = std::make_unique<ShortcutManager>(key, std::move(fake));
        // Both signals append to the same list, which lets a test check their order against each
        // other, such as pressed before start.
        QObject::connect(manager.get(), &ShortcutManager::keyStateChanged,
                         [this](KeyState state) { events << (state == KeyState::pressed ? "pressed" : "released"); });
        QObject::connect(manager.get(), &ShortcutManager::keyActionTriggered,
                         [this](KeyAction action) { events << name(action); });
        manager->startMonitoring();
    }

    static QString name(KeyAction action)
    {
        // There is no default label, so a compiler can warn about an action without a case; the
        // empty string below serves a value that matches none.
        switch (action) {
        case KeyAction::pushToTalkStart: return "start";
        case KeyAction::pushToTalkEnd: return "end";
        case KeyAction::pushToTalkCancel: return "cancel";
        case KeyAction::handsFreeToggle: return "toggle";
        }
        return {};
    }

    // What was delivered once the main thread has run everything due now.
    QStringList delivered()
    {
        scheduler.runUntilIdle();
        // Empties the list while returning it, so the next call reports just what arrived after
        // this one.
        return std::exchange(events, {});
    }

    // The length of the hold picks the outcome: after 0.1 s the list ends with released and the
    // end is held back, after 0.5 s released and end come together. Events not yet read before the
    // call are returned too.
    QStringList tapKey(MacKeyCode key, double heldSeconds)
    {
        tap->press(key);
        scheduler.advance(heldSeconds);
        tap->release(key);
        return delivered();
    }

    // Members are destroyed in reverse order, so the manager goes before the log, the access fake
    // and the scheduler declared above it.
    VirtualScheduler scheduler;
    FakeKeyboardAccess access;
    InMemoryLogStore log;
    FakeKeyEventTap* tap = nullptr;
    std::unique_ptr<ShortcutManager> manager;
    QStringList events;
};

TEST_F(ShortcutManagerTest, HoldStartsAtThePressAndEndsAtTheRelease)
{
    start(TriggerKey::rightOption);
    tap->press(rightOptionKey);
    EXPECT_TRUE(events.isEmpty()) << "callbacks are queued, never delivered inside the key handling";
    EXPECT_EQ(delivered(), QStringList({"pressed", "start"}));
    // 0.3 s is long enough for a hold, so the end comes with the release. The 0.1 s of the next
    // test is still a tap.
    scheduler.advance(0.3);
    tap->release(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"released", "end"}));
    // A second of silence shows that the hold left no delayed end behind.
    scheduler.advance(1);
    EXPECT_TRUE(delivered().isEmpty());
}

TEST_F(ShortcutManagerTest, TapEndArrivesThreeHundredFiftyMillisecondsAfterTheRelease)
{
    start(TriggerKey::rightOption);
    tap->press(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"pressed", "start"}));
    scheduler.advance(0.1);
    tap->release(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"released"}));
    // Stops at 0.349 s after the release, one millisecond short of the window; the next step
    // reaches 0.350 s and brings the end.
    scheduler.advance(0.349);
    EXPECT_TRUE(delivered().isEmpty());
    scheduler.advance(0.001);
    EXPECT_EQ(delivered(), QStringList({"end"}));
}

TEST_F(ShortcutManagerTest, SecondPressInsideTheWindowCancelsAndTogglesHandsFree)
{
    start(TriggerKey::rightCommand);
    EXPECT_EQ(tapKey(rightCommandKey, 0.1), QStringList({"pressed", "start", "released"}));
    // The second press comes 0.2 s after the release, inside the 0.35 s window, so cancel and
    // toggle take the place of the end that was held back.
    scheduler.advance(0.2);
    tap->press(rightCommandKey);
    EXPECT_EQ(delivered(), QStringList({"pressed", "cancel", "toggle"}));
    // Even a long second press gives only released: letting go of the key does not end a
    // hands-free take.
    scheduler.advance(2);
    tap->release(rightCommandKey);
    EXPECT_EQ(delivered(), QStringList({"released"}));
    scheduler.advance(1);
    EXPECT_TRUE(delivered().isEmpty()) << "the first tap's held-back end is stale";
    // The next press is an ordinary one, also right after the double tap.
    EXPECT_EQ(tapKey(rightCommandKey, 0.5), QStringList({"pressed", "start", "released", "end"}));
}

TEST_F(ShortcutManagerTest, PressAfterTheWindowStartsAnIndependentTake)
{
    start(TriggerKey::rightOption);
    // The returned events are dropped here, which also empties the list, so the check below sees
    // the late end alone.
    tapKey(rightOptionKey, 0.1);
    scheduler.advance(0.5);
    EXPECT_EQ(delivered(), QStringList({"end"}));
    EXPECT_EQ(tapKey(rightOptionKey, 0.1), QStringList({"pressed", "start", "released"}));
    scheduler.advance(0.35);
    EXPECT_EQ(delivered(), QStringList({"end"}));
}

TEST_F(ShortcutManagerTest, SameStateReportedTwiceCountsOnce)
{
    start(TriggerKey::rightOption);
    // Sent as a raw event so the identical report can be repeated. The second one finds the key
    // already down and changes nothing.
    const KeyEventTap::FlagsChanged down{rightOptionKey, EventFlags::rightOption | EventFlags::option};
    tap->send(down);
    tap->send(down);
    EXPECT_EQ(delivered(), QStringList({"pressed", "start"}));
}

struct Evaluation {
    TriggerKey key;
    quint32 keyCode;
    quint64 flags;
    // With noDecision the key stays as it was: no pressed from idle and no released while held.
    enum { active, inactive, noDecision } answer;
};

// Each case runs from the idle state (only an active answer presses) and from the held
// state (only an inactive answer releases), which tells the three answers apart.
TEST_F(ShortcutManagerTest, DeviceBitsDecideThenTheEitherSideBitAndTheKeyCode)
{
    using namespace EventFlags;
    // With only the either-side option bit set, key 61 is the trigger's own key and reads as
    // active, while 58 says nothing about the right side. Once both device bits are set, the key
    // code no longer matters and 58 and 61 are both active. For the Fn trigger the function flag
    // decides: key 61 with it is active, key 63 without it is inactive.
    const std::vector<Evaluation> cases = {
        {TriggerKey::rightOption, 58, leftOption | option, Evaluation::inactive},
        {TriggerKey::rightOption, 61, leftOption | rightOption | option, Evaluation::active},
        {TriggerKey::rightOption, 58, leftOption | rightOption | option, Evaluation::active},
        {TriggerKey::rightOption, 61, option, Evaluation::active},
        {TriggerKey::rightOption, 58, option, Evaluation::noDecision},
        {TriggerKey::rightOption, 61, command | rightCommand, Evaluation::inactive},
        {TriggerKey::rightCommand, 55, leftCommand | command, Evaluation::inactive},
        {TriggerKey::rightCommand, 54, leftCommand | rightCommand | command, Evaluation::active},
        {TriggerKey::rightCommand, 54, command, Evaluation::active},
        {TriggerKey::rightCommand, 55, command, Evaluation::noDecision},
        {TriggerKey::rightCommand, 54, 0, Evaluation::inactive},
        {TriggerKey::fnKey, 61, function, Evaluation::active},
        {TriggerKey::fnKey, 63, rightOption | option, Evaluation::inactive},
    };
    for (const Evaluation& c : cases) {
        SCOPED_TRACE(
            QString("%1 key %2 flags %3").arg(c.key.rawValue()).arg(c.keyCode).arg(c.flags, 0, 16).toStdString());
        const KeyEventTap::FlagsChanged event{MacKeyCode(c.keyCode), c.flags};
        start(c.key);
        tap->send(event);
        EXPECT_EQ(delivered().contains("pressed"), c.answer == Evaluation::active);

        // A second start() discards whatever the idle run left pressed, so the held run begins
        // from a known state.
        start(c.key);
        // Flags that make each trigger read as down; Option and Command need the device bit along
        // with the either-side bit, as a real press reports them.
        const quint64 down = c.key == TriggerKey::fnKey         ? function
                             : c.key == TriggerKey::rightOption ? rightOption | option
                                                                : rightCommand | command;
        // Fn shares code 54 with Command here, which does no harm because its function flag
        // decides, not the code.
        tap->send({MacKeyCode(c.key == TriggerKey::rightOption ? 61 : 54), down});
        // Drops the pressed and start of the setup, leaving the reaction to the event under test.
        delivered();
        tap->send(event);
        EXPECT_EQ(delivered().contains("released"), c.answer == Evaluation::inactive);
    }
}

TEST_F(ShortcutManagerTest, BothOptionKeysHeldReadAsActiveLeftAloneAsInactive)
{
    start(TriggerKey::rightOption);
    tap->press(leftOptionKey);
    EXPECT_TRUE(delivered().isEmpty());
    tap->press(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"pressed", "start"}));
    scheduler.advance(0.5);
    // The left key is still down at this point, so the release has to be recognised although an
    // Option key stays held.
    tap->release(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"released", "end"}));
    tap->release(leftOptionKey);
    EXPECT_TRUE(delivered().isEmpty());
}

// AltGr characters and Ctrl shortcuts: the key that joins the trigger key makes the take a
// chord, cancelled at once, and the chord's release is no tap a second press could double.
TEST_F(ShortcutManagerTest, AnotherKeyDuringTheHoldCancelsTheTakeAndItsReleaseIsNoTap)
{
    start(TriggerKey::rightOption);
    tap->pressOtherKey();
    EXPECT_TRUE(delivered().isEmpty()) << "typing without the trigger key is nothing";

    tap->press(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"pressed", "start"}));
    scheduler.advance(0.05);
    tap->pressOtherKey();
    // The cancel comes with the joining key, 0.05 s into the hold, and does not wait for the
    // release.
    EXPECT_EQ(delivered(), QStringList({"cancel"}));
    tap->pressOtherKey();
    EXPECT_TRUE(delivered().isEmpty()) << "one cancel per hold";
    tap->release(rightOptionKey);
    // No end follows, now or later, because the cancel has already closed this take.
    EXPECT_EQ(delivered(), QStringList({"released"}));

    // «@@» typed quickly: the second chord starts and cancels a take of its own.
    scheduler.advance(0.1);
    // This press comes 0.1 s after the last release, inside the double-tap window. Had that
    // release counted as a tap, the list would hold cancel and toggle instead of a new start.
    tap->press(rightOptionKey);
    tap->pressOtherKey();
    EXPECT_EQ(delivered(), QStringList({"pressed", "start", "cancel"}));
    tap->release(rightOptionKey);
    // Waits past the window, so a delayed end from either chord would show up in the check.
    scheduler.advance(1);
    EXPECT_EQ(delivered(), QStringList({"released"}));

    // A take held for a while is cancelled all the same.
    tap->press(rightOptionKey);
    scheduler.advance(2);
    tap->pressOtherKey();
    tap->release(rightOptionKey);
    EXPECT_EQ(delivered(), QStringList({"pressed", "start", "cancel", "released"}));
    EXPECT_EQ(tapKey(rightOptionKey, 0.5), QStringList({"pressed", "start", "released", "end"}));
}

TEST_F(ShortcutManagerTest, AnotherKeyOnTheSecondPressOfADoubleTapCancelsTheHandsFreeTake)
{
    start(TriggerKey::rightCommand);
    tapKey(rightCommandKey, 0.1);
    tap->press(rightCommandKey);
    EXPECT_EQ(delivered(), QStringList({"pressed", "cancel", "toggle"}));
    // The toggle has already gone out, so a second cancel is needed to call off the hands-free
    // take. The release that follows brings no end.
    tap->pressOtherKey();
    tap->release(rightCommandKey);
    EXPECT_EQ(delivered(), QStringList({"cancel", "released"}));
    scheduler.advance(1);
    EXPECT_TRUE(delivered().isEmpty());
}

// A modifier joining the trigger key is a chord too (Ctrl+Shift+T), also the trigger key's
// own left twin; a modifier that was already down when the trigger key went down is not.
TEST_F(ShortcutManagerTest, AnotherModifierGoingDownDuringTheHoldIsAChord)
{
    const MacKeyCode leftShiftKey(56);
    const MacKeyCode leftCommandKey(55);
    struct Chord {
        TriggerKey key;
        MacKeyCode trigger;
        MacKeyCode joining;
    };
    for (const Chord& c : {Chord{TriggerKey::rightCommand, rightCommandKey, leftShiftKey},
                           Chord{TriggerKey::rightCommand, rightCommandKey, leftCommandKey},
                           Chord{TriggerKey::rightOption, rightOptionKey, leftOptionKey}}) {
        SCOPED_TRACE(c.key.rawValue().toStdString() + " with " + std::to_string(c.joining.value));
        start(c.key);
        tap->press(c.trigger);
        // Going down is what cancels; the joining key's release before the trigger's adds no
        // event.
        tap->press(c.joining);
        tap->release(c.joining);
        tap->release(c.trigger);
        EXPECT_EQ(delivered(), QStringList({"pressed", "start", "cancel", "released"}));

        // In the reverse order the modifier is already down when the trigger goes down, so the 0.5
        // s hold runs to an ordinary end and letting go of the modifier afterwards adds nothing.
        tap->press(c.joining);
        tap->press(c.trigger);
        scheduler.advance(0.5);
        tap->release(c.trigger);
        tap->release(c.joining);
        EXPECT_EQ(delivered(), QStringList({"pressed", "start", "released", "end"}));
    }
}

TEST_F(ShortcutManagerTest, StoppingOrRestartingDeliversNothingAndStartsFromIdle)
{
    start(TriggerKey::rightOption);
    tap->press(rightOptionKey);
    delivered();
    manager->stopMonitoring();
    EXPECT_FALSE(manager->hasEventTap());
    EXPECT_FALSE(manager->isMonitoring());
    // The fake is still there to be asked: stopping ends the watch, but the manager keeps its tap
    // for the next start.
    EXPECT_FALSE(tap->isWatching());
    scheduler.advance(1);
    EXPECT_TRUE(delivered().isEmpty());

    // A held-back end is dropped by a restart, and the key is up again afterwards.
    manager->startMonitoring();
    tap->release(rightOptionKey);
    // This tap is short, so its end is still pending when monitoring restarts. Its other events
    // are dropped here, and the second of waiting then shows that the end never comes.
    tapKey(rightOptionKey, 0.1);
    manager->startMonitoring();
    scheduler.advance(1);
    EXPECT_TRUE(delivered().isEmpty());
    EXPECT_EQ(tapKey(rightOptionKey, 0.5), QStringList({"pressed", "start", "released", "end"}));
}

TEST_F(ShortcutManagerTest, NewTriggerKeyKeepsTheKeyStateUntilItReportsAChange)
{
    start(TriggerKey::rightOption);
    tap->press(rightOptionKey);
    delivered();
    // Only the key being watched changes, not the pressed state. The new key's press therefore
    // finds the state already pressed and is silent, and its release after 0.5 s ends the take the
    // old key began.
    manager->setTriggerKey(TriggerKey::rightCommand);
    tap->press(rightCommandKey);
    EXPECT_TRUE(delivered().isEmpty()) << "the old key is still taken as down";
    scheduler.advance(0.5);
    tap->release(rightCommandKey);
    EXPECT_EQ(delivered(), QStringList({"released", "end"}));
}

TEST_F(ShortcutManagerTest, ReceiversAreTakenWhenDeliveredAndNothingArrivesAfterTheManagerIsGone)
{
    start(TriggerKey::rightOption);
    tap->press(rightOptionKey);
    QStringList late;
    // The press is already queued when the receiver is swapped, and start still reaches the new
    // one. The key state connection stays, which is why events ends with pressed and no start.
    QObject::disconnect(manager.get(), &ShortcutManager::keyActionTriggered, nullptr, nullptr);
    QObject::connect(manager.get(), &ShortcutManager::keyActionTriggered,
                     [&](KeyAction action) { late << name(action); });
    scheduler.runUntilIdle();
    EXPECT_EQ(late, QStringList({"start"}));

    scheduler.advance(0.1);
    tap->release(rightOptionKey);
    // Destroyed with the release not yet delivered and the tap's end still to come; both must
    // vanish. tap is not to be used from here on.
    manager.reset();
    scheduler.advance(1);
    EXPECT_EQ(late, QStringList({"start"}));
    EXPECT_EQ(events, QStringList({"pressed"}));
}

TEST_F(ShortcutManagerTest, MissingAccessLogsPromptsAndStillWatches)
{
    // Has to be set before start(), which begins monitoring and so triggers the prompt and the
    // first log entry.
    access.trusted = false;
    start(TriggerKey::rightOption);
    EXPECT_EQ(access.prompts, 1);
    EXPECT_TRUE(manager->hasEventTap());
    const QStringList messages = log.messages("ShortcutManager");
    // Stops the test before the indexing below could run past a shorter list; further messages are
    // allowed.
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[0], "Bedienungshilfen-Berechtigung fehlt noch. Starte Fallback-Monitore...");
    EXPECT_EQ(messages[1], "ShortcutManager gestartet. Trigger: <private>, EventTap aktiv: true");
    EXPECT_FALSE(ShortcutManager::checkAccessibilityPermissions(false));
}

TEST_F(ShortcutManagerTest, WatchThatCannotStartIsLoggedAndShowsInTheState)
{
    start(TriggerKey::rightOption, false);
    // Two attempts, matching the log: the HID tap is tried first, then the session tap, and the
    // fake refuses both.
    EXPECT_EQ(tap->startCalls, 2);
    EXPECT_FALSE(manager->hasEventTap());
    EXPECT_FALSE(manager->isMonitoring());
    EXPECT_EQ(log.messages("ShortcutManager"),
              QStringList({"cghidEventTap nicht verfügbar, versuche cgSessionEventTap...",
                           "CGEventTap konnte nicht erstellt werden (Berechtigung fehlt möglicherweise noch).",
                           "ShortcutManager gestartet. Trigger: <private>, EventTap aktiv: false"}));
}

TEST_F(ShortcutManagerTest, FnTriggerThatTheSystemCannotReportIsLoggedAsAnError)
{
    // Built by hand because start() has no way to clear seesFunctionKey. No signal is connected,
    // as only the log and the state are examined.
    auto fake = std::make_unique<FakeKeyEventTap>();
    fake->seesFunctionKey = false;
    ShortcutManager fnManager(TriggerKey::fnKey, std::move(fake));
    fnManager.startMonitoring();
    // The error does not stop the watch: monitoring is on although the Fn key will not be
    // reported.
    EXPECT_TRUE(fnManager.isMonitoring());
    const auto entries = log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().level, LogLevel::error);
    EXPECT_TRUE(entries.back().message.startsWith("Die Fn-Taste wird unter X11 nicht gemeldet"));
}

struct Parse {
    QString text;
    TriggerKey lenient;
    std::optional<TriggerKey> strict;
};

TEST(TriggerKeyTest, LenientParseNeverFailsStrictParseTakesOnlyExactRawValues)
{
    // The lenient parse looks for parts of the name: leftOption gives rightOption, cmd is enough
    // for rightCommand, and optionCommand shows that option wins over command. Text that names
    // neither, the empty one included, ends at fnKey.
    const std::vector<Parse> cases = {
        {"fn", TriggerKey::fnKey, TriggerKey::fnKey},
        {"rightOption", TriggerKey::rightOption, TriggerKey::rightOption},
        {"rightCommand", TriggerKey::rightCommand, TriggerKey::rightCommand},
        {"RIGHTOPTION", TriggerKey::rightOption, std::nullopt},
        {"leftOption", TriggerKey::rightOption, std::nullopt},
        {"cmd", TriggerKey::rightCommand, std::nullopt},
        {"optionCommand", TriggerKey::rightOption, std::nullopt},
        {"", TriggerKey::fnKey, std::nullopt},
        {"bogus", TriggerKey::fnKey, std::nullopt},
        {"FN", TriggerKey::fnKey, std::nullopt},
    };
    for (const Parse& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TriggerKey::fromRawValue(c.text), c.lenient);
        EXPECT_EQ(TriggerKey::fromExactRawValue(c.text), c.strict);
    }
}

TEST(TriggerKeyTest, NamesAndErrorsFollowTheFirstPreferredLanguage)
{
    // The indices below rely on the order fnKey, rightOption, rightCommand.
    const auto& keys = TriggerKey::allCases();
    EXPECT_EQ(keys[0], TriggerKey::fnKey);
    EXPECT_EQ(keys[2], TriggerKey::rightCommand);
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    // Names are worked out at the call, so the same key objects answer in whichever language was
    // set just before.
    EXPECT_EQ(keys[1].displayName(), "Rechte Wahltaste (⌥ Option)");
    EXPECT_EQ(ShortcutError::monitoringFailed("X").errorDescription(),
              "Tastenüberwachung konnte nicht gestartet werden: X");
    PreferredLanguages::setOverride(QStringList{"en-US"});
    EXPECT_EQ(keys[0].displayName(), "Fn / Globe Key");
    EXPECT_EQ(keys[2].displayName(), "Right Command (⌘ Command)");
    EXPECT_EQ(ShortcutError::permissionDenied().errorDescription(),
              "Keyboard access denied. Ellowmarch needs an X11 session with XInput 2.");
    // Removes the override so that later tests in the process do not inherit English.
    PreferredLanguages::setOverride(std::nullopt);
}

} // namespace
