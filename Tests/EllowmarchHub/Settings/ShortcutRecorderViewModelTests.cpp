/*
 * Synthetic Qt key and mouse events go to a small window while a recorder model is idle or
 * recording, and the tests check what reaches the window and what is stored. A saved shortcut
 * travels from the model into the test's own defaults, then as a notification to the fixture,
 * which registers the hot key in a fake system. The tests read the result from that fake and from
 * the model. The shared hot key center ties the two sides together, so the fixture must install it
 * before a model is made.
 */
#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Settings/ShortcutRecorderViewModel.h"
#include "Platform/CarbonModifiers.h"
#include "Platform/Testing/FakeHotKeySystem.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// X keycodes of the keys pressed below.
constexpr quint32 xEscape = 9;
constexpr quint32 xBackSpace = 22;
constexpr quint32 xDelete = 119;
constexpr quint32 xW = 25;
constexpr quint32 xS = 39;
constexpr quint32 xControlL = 37;

// Both hints are compared word for word with hintText(), so they depend on the English language
// override in the fixture.
const QString missingModifier = "Include at least one of ⌃, ⌥ or ⌘. Shift alone would block typing capital letters.";
const QString reserved = "This shortcut is reserved for standard commands (⌘Q, ⌘W, ⌘C, ⌘V, ⌘X, ⌘A, ⌘Z, ⌘Space, ⌘Tab). "
                         "Choose a different one.";

// Plays the part of the running application around the model: it owns the center, keeps one
// scratchpad hot key registered and re-registers it after each change notification.
class ShortcutRecorderViewModelTest : public testing::Test {
protected:
    ShortcutRecorderViewModelTest()
    {
        PreferredLanguages::setOverride(QStringList{"en-US"});
        // The plain pointer is taken before the move, because afterwards the center owns the fake
        // and the tests still need to look inside it.
        auto fake = std::make_unique<FakeHotKeySystem>();
        system = fake.get();
        center = std::make_unique<GlobalHotKeyCenter>(std::move(fake));
        GlobalHotKeyCenter::setShared(center.get());
        // The shell's answer to a saved shortcut: the scratchpad hot key registered anew.
        observer = NotificationCenter::defaultCenter().addObserver(
            NotificationNames::ellowMarchScratchpadShortcutChanged, [this](const Notification&) {
                // Counts notifications rather than writes, so a test can tell that a rejected key
                // announced nothing.
                ++saves;
                // The old registration goes first. The id is empty after a switched-off or refused
                // shortcut, and then there is nothing to give back.
                if (scratchpadId)
                    center->unregisterHotKey(*scratchpadId);
                const auto stored = CustomShortcutModel::loadCurrent(defaults);
                scratchpadId = stored.isEnabled ? center->registerHotKey(stored.keyCode, stored.carbonModifiers, [] {})
                                                : std::nullopt;
            });
        // Key 1 is S, so this is ⌃⌥S, the same combination as the default scratchpad shortcut. The
        // tests thus start with stored and registered state in agreement.
        scratchpadId = center->registerHotKey(1, CarbonModifiers::control | CarbonModifiers::option, [] {});
        target.show();
    }
    ~ShortcutRecorderViewModelTest() override
    {
        // The observer captures this fixture and the shared pointer refers to a member, so both
        // are withdrawn here, before the members are destroyed.
        NotificationCenter::defaultCenter().removeObserver(observer);
        GlobalHotKeyCenter::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
    }

    // Whether the key press reached the window.
    bool sendKey(quint32 xKeyCode, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
                 int key = Qt::Key_unknown)
    {
        // An event filter that swallows the press keeps the handler from running, so an unchanged
        // count means the key was taken on its way.
        const int before = target.keys;
        // The X keycode travels as the native scan code, while the Qt key stays unknown unless a
        // test passes one. The model therefore has to recognise S, Escape or Delete by keycode.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, xKeyCode, 0, 0, text);
        QApplication::sendEvent(&target, &event);
        return target.keys > before;
    }

    bool click(Qt::MouseButton button = Qt::LeftButton)
    {
        const int before = target.clicks;
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), button, button, {});
        QApplication::sendEvent(&target, &event);
        return target.clicks > before;
    }

    // Looks for key S with whatever modifiers, so it tells whether a hot key on S is live, not
    // which combination it is. A suspension shows as no match.
    bool scratchpadActive() const
    {
        for (const auto& [handle, active] : system->active())
            if (active.key == MacKeyCode(1))
                return true;
        return false;
    }

    // Counts the events that get through, which makes swallowing visible.
    struct Target : QWidget {
        int keys = 0;
        int clicks = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
        void mousePressEvent(QMouseEvent*) override { ++clicks; }
    };

    InMemoryLogStore log;
    FakeKeyboardLayout layout;
    UserDefaults defaults;
    // Owned by the center and valid only as long as the center lives.
    FakeHotKeySystem* system = nullptr;
    std::unique_ptr<GlobalHotKeyCenter> center;
    // Empty when the shortcut is switched off or the system refused the combination.
    std::optional<quint32> scratchpadId;
    NotificationCenter::ObserverId observer = 0;
    int saves = 0;
    Target target;
};

TEST_F(ShortcutRecorderViewModelTest, RecordingHoldsOneSuspensionAndSwallowsEveryKey)
{
    ShortcutRecorderViewModel model(defaults);
    EXPECT_EQ(model.currentShortcut(), CustomShortcutModel::defaultScratchpad());
    EXPECT_FALSE(model.isRegistrationBlocked()) << "not asked before the first refresh";
    EXPECT_TRUE(sendKey(xS, {}, "s")) << "idle: keys go to the window";

    model.startRecording();
    // The second start must not take another suspension: the single stop below would then leave
    // the hot keys off.
    model.startRecording();
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(scratchpadActive()) << "hot keys are off while recording";
    EXPECT_FALSE(sendKey(xControlL, Qt::ControlModifier, {}, Qt::Key_Control));
    EXPECT_EQ(model.hintText(), std::nullopt) << "a modifier alone changes nothing";
    EXPECT_FALSE(sendKey(xS, {}, "s"));
    EXPECT_EQ(model.hintText(), missingModifier);

    model.stopRecording();
    EXPECT_TRUE(scratchpadActive()) << "one stop gives back the one suspension";
    EXPECT_TRUE(sendKey(xS, {}, "s"));
}

// Command is Ctrl, Option is Alt, Control is Super (Meta).
TEST_F(ShortcutRecorderViewModelTest, KeyPressesWhileRecording)
{
    // One key press and the state expected right after it. An empty hint means none is shown; an
    // empty stored value means nothing was saved.
    struct Case {
        const char* name;
        quint32 xKeyCode;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<QString> hint;
        bool recording;
        std::optional<QString> stored; // display string; "" is the switched-off shortcut
    };
    // Pairs of rows show where the decision turns: keycode 25 with Ctrl alone is reserved, but
    // with Shift added it is stored as ⇧⌘W. Backspace alone switches the shortcut off, but with
    // Ctrl it becomes ⌘⌫. Escape cancels even with Ctrl held, and the keypad flag does not stop
    // Forward Delete from switching off.
    const Case cases[] = {
        {"letter alone", xS, {}, "s", missingModifier, true, std::nullopt},
        {"Shift and letter", xS, Qt::ShiftModifier, "S", missingModifier, true, std::nullopt},
        {"Command W is reserved", xW, Qt::ControlModifier, "w", reserved, true, std::nullopt},
        {"Command V is reserved", 55, Qt::ControlModifier, "v", reserved, true, std::nullopt},
        {"Shift Command W", xW, Qt::ShiftModifier | Qt::ControlModifier, "W", std::nullopt, false, "⇧⌘W"},
        {"Control Option S again", xS, Qt::MetaModifier | Qt::AltModifier, "s", std::nullopt, false, "⌃⌥S"},
        {"Escape", xEscape, Qt::ControlModifier, {}, std::nullopt, false, std::nullopt},
        {"Delete", xBackSpace, {}, {}, std::nullopt, false, ""},
        {"Forward Delete", xDelete, Qt::KeypadModifier, {}, std::nullopt, false, ""},
        {"Command Delete", xBackSpace, Qt::ControlModifier, {}, std::nullopt, false, "⌘⌫"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the default, so a shortcut stored by the row before cannot pass for
        // this row's result.
        defaults.remove(SettingsKeys::scratchpadCustomShortcut);
        ShortcutRecorderViewModel model(defaults);
        const int savesBefore = saves;
        model.startRecording();
        EXPECT_FALSE(sendKey(c.xKeyCode, c.modifiers, c.text));
        EXPECT_EQ(model.hintText(), c.hint);
        EXPECT_EQ(model.isRecording(), c.recording);
        // The optional is tested for having a value, so the empty string of a switched-off
        // shortcut still counts as one save.
        EXPECT_EQ(saves - savesBefore, c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults).displayString, *c.stored);
        }
        EXPECT_EQ(model.currentShortcut(), CustomShortcutModel::loadCurrent(defaults));
        // Rejected keys leave the recording running; for the other rows this stop comes after the
        // recording has already ended.
        model.stopRecording();
    }
}

TEST_F(ShortcutRecorderViewModelTest, EscapeAfterARejectedKeyKeepsTheHintAndTheShortcut)
{
    ShortcutRecorderViewModel model(defaults);
    model.startRecording();
    sendKey(xW, Qt::ControlModifier, "w");
    sendKey(xEscape);
    EXPECT_FALSE(model.isRecording());
    // The hint outlives the recording, so the user can still read why the key was turned down.
    EXPECT_EQ(model.hintText(), reserved);
    EXPECT_EQ(model.currentShortcut(), CustomShortcutModel::defaultScratchpad());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(scratchpadActive());
    model.startRecording();
    EXPECT_EQ(model.hintText(), std::nullopt) << "a new recording clears the hint";
}

TEST_F(ShortcutRecorderViewModelTest, MousePressEndsTheRecordingAndStillReachesItsTarget)
{
    ShortcutRecorderViewModel model(defaults);
    model.startRecording();
    sendKey(xS, {}, "s");
    // Unlike a key, the press is passed on, so the click that ends the recording also does its
    // usual work.
    EXPECT_TRUE(click(Qt::RightButton));
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.hintText(), missingModifier);
    EXPECT_TRUE(scratchpadActive());
    EXPECT_TRUE(click());
}

TEST_F(ShortcutRecorderViewModelTest, RefusedCombinationIsStoredAndReportedUntilAPresetReplacesIt)
{
    // The fake now refuses ⌥⇧S, as if another program held it.
    system->heldByOthers.insert({1, CarbonModifiers::option | CarbonModifiers::shift});
    ShortcutRecorderViewModel model(defaults);
    model.startRecording();
    // The preset ends the running recording, is stored, and only then fails to register. The
    // refusal does not undo the stored value.
    model.applyPreset(CustomShortcutModel::optionShiftS());
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(CustomShortcutModel::loadCurrent(defaults), CustomShortcutModel::optionShiftS());
    EXPECT_TRUE(model.isRegistrationBlocked());

    model.disableShortcut();
    EXPECT_FALSE(model.isRegistrationBlocked()) << "never for the switched-off shortcut";
    EXPECT_EQ(model.currentShortcut(), CustomShortcutModel::disabled());

    // ⌥⇧S is still held by others, so the block is gone because the combination differs. Two
    // presets and one switch-off make the three saves.
    model.applyPreset(CustomShortcutModel::commandShiftS());
    EXPECT_FALSE(model.isRegistrationBlocked());
    EXPECT_EQ(saves, 3);
}

TEST_F(ShortcutRecorderViewModelTest, RefreshReadsWhatAnotherWriterStoredAndTheRefusalAtLaunch)
{
    system->heldByOthers.insert({1, CarbonModifiers::control | CarbonModifiers::option});
    // The fixture's registration succeeded before the combination was taken, so it is given up and
    // tried again to obtain the refusal.
    center->unregisterHotKey(*scratchpadId);
    scratchpadId = center->registerHotKey(1, CarbonModifiers::control | CarbonModifiers::option, [] {});
    ShortcutRecorderViewModel model(defaults);
    model.refresh();
    EXPECT_TRUE(model.isRegistrationBlocked());

    // Written past the model, which takes the new value over in refresh().
    CustomShortcutModel::optionS().save(defaults);
    model.refresh();
    EXPECT_EQ(model.currentShortcut(), CustomShortcutModel::optionS());
    EXPECT_FALSE(model.isRegistrationBlocked());
}

TEST_F(ShortcutRecorderViewModelTest, DestroyingARecordingModelGivesBackTheSuspension)
{
    {
        // No stopRecording() here: the destructor alone has to release the suspension and the
        // event filter.
        ShortcutRecorderViewModel model(defaults);
        model.startRecording();
        EXPECT_FALSE(scratchpadActive());
    }
    EXPECT_TRUE(scratchpadActive());
    EXPECT_TRUE(sendKey(xS, {}, "s")) << "no filter is left behind";
}

} // namespace
