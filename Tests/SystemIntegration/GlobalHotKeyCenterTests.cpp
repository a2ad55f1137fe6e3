/*
 * Drives GlobalHotKeyCenter through a fake hot key system. Registering installs the event handler
 * if that has not yet succeeded, takes the next identifier and asks the system for the
 * combination; a press is led back to its callback by that identifier. Suspending releases the
 * combinations and the final resume asks for them again. The fixture counts posted notifications
 * and fired callbacks, and the fake counts the calls that reach the system.
 */
#include "Base/NotificationCenter.h"
#include "Platform/CarbonModifiers.h"
#include "Platform/Testing/FakeHotKeySystem.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/NotificationNames.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 keyS = 1;
constexpr quint32 controlOption = CarbonModifiers::control | CarbonModifiers::option;

class GlobalHotKeyCenterTest : public testing::Test {
protected:
    GlobalHotKeyCenterTest()
    {
        auto fake = std::make_unique<FakeHotKeySystem>();
        // The center takes ownership of the fake on the next line, so the raw pointer is taken
        // first. It stays valid as long as the center lives.
        system = fake.get();
        center = std::make_unique<GlobalHotKeyCenter>(std::move(fake));
        observer = NotificationCenter::defaultCenter().addObserver(
            NotificationNames::ellowMarchGlobalHotKeyRegistrationChanged, [this](const Notification&) { ++posted; });
    }
    // The callback captures this, so it has to go before the members it counts in are destroyed.
    ~GlobalHotKeyCenterTest() override { NotificationCenter::defaultCenter().removeObserver(observer); }

    std::optional<quint32> add(quint32 keyCode = keyS, quint32 modifiers = controlOption)
    {
        return center->registerHotKey(keyCode, modifiers, [this] { ++fired; });
    }

    // Declared before the center, the log exists when the center is built and is destroyed after
    // it.
    InMemoryLogStore log;
    FakeHotKeySystem* system = nullptr;
    std::unique_ptr<GlobalHotKeyCenter> center;
    NotificationCenter::ObserverId observer = 0;
    int posted = 0;
    int fired = 0;
};

TEST_F(GlobalHotKeyCenterTest, IdentifiersCountUpAndAreNeverReused)
{
    EXPECT_EQ(add(), 1u);
    EXPECT_EQ(system->installCalls, 1);
    center->unregisterHotKey(1);
    EXPECT_TRUE(system->active().empty());
    EXPECT_EQ(add(), 2u);
    system->heldByOthers.insert({2, controlOption});
    EXPECT_EQ(add(2), std::nullopt) << "a refusal uses up its identifier";
    EXPECT_EQ(add(3), 4u);
    EXPECT_EQ(system->installCalls, 1) << "the handler is installed once";
    // Four attempts to register, one of them refused, and one unregister make five posts.
    EXPECT_EQ(posted, 5);
    EXPECT_EQ(log.messages("GlobalHotKey"),
              QStringList({"Global hotkey registered (identifier 1).", "Global hotkey registered (identifier 2).",
                           "RegisterEventHotKey failed: OSStatus 10", "Global hotkey registered (identifier 4)."}));
}

TEST_F(GlobalHotKeyCenterTest, FailedHandlerInstallUsesNoIdentifierAndIsRetried)
{
    system->installStatus = -1;
    EXPECT_EQ(add(), std::nullopt);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(system->registerCalls, 0);
    // A failed install says nothing about the combination, so it is not marked as blocked. The
    // later success gets identifier 1, which shows that none was used up.
    EXPECT_FALSE(center->isRegistrationBlocked(keyS, controlOption));
    EXPECT_EQ(log.messages("GlobalHotKey"), QStringList({"InstallEventHandler failed: OSStatus -1"}));
    system->installStatus = 0;
    EXPECT_EQ(add(), 1u);
    EXPECT_EQ(system->installCalls, 2);
}

TEST_F(GlobalHotKeyCenterTest, PressedHotKeyCallsItsHandlerWhateverTheSignature)
{
    add();
    system->press(MacKeyCode(keyS), controlOption);
    EXPECT_EQ(fired, 1);
    // Only the second value, the identifier, selects the callback; the signature in front of it is
    // not compared.
    system->deliver({0x41424344, 1});
    EXPECT_EQ(fired, 2);
    system->deliver({0, 99});
    EXPECT_EQ(fired, 2) << "an unknown identifier does nothing";
}

TEST_F(GlobalHotKeyCenterTest, HandlerMayUnregisterItself)
{
    std::optional<quint32> identifier;
    // The callback removes its own entry while it is running, so the center must not need that
    // entry to stay alive. identifier is captured by reference because it is assigned only after
    // registerHotKey returns.
    identifier = center->registerHotKey(keyS, controlOption, [&] { center->unregisterHotKey(*identifier); });
    system->press(MacKeyCode(keyS), controlOption);
    EXPECT_TRUE(system->active().empty());
}

TEST_F(GlobalHotKeyCenterTest, RefusalIsRememberedUntilASuccessOrAnUnregister)
{
    system->heldByOthers.insert({keyS, controlOption});
    EXPECT_FALSE(add());
    EXPECT_TRUE(center->isRegistrationBlocked(keyS, controlOption));
    EXPECT_FALSE(center->isRegistrationBlocked(keyS, CarbonModifiers::option));
    system->heldByOthers.clear();
    const auto identifier = add();
    ASSERT_TRUE(identifier);
    EXPECT_FALSE(center->isRegistrationBlocked(keyS, controlOption));

    // Refused at the final resume: the entry stays, parked, and its combination is blocked.
    center->suspendAll();
    system->heldByOthers.insert({keyS, controlOption});
    center->resumeAll();
    EXPECT_TRUE(center->isRegistrationBlocked(keyS, controlOption));
    system->heldByOthers.clear();
    center->suspendAll();
    center->resumeAll();
    EXPECT_FALSE(center->isRegistrationBlocked(keyS, controlOption)) << "tried again after the next suspension";

    system->heldByOthers.insert({keyS, controlOption});
    center->suspendAll();
    center->resumeAll();
    // The combination is still held by others here, yet removing the entry lifts the block.
    center->unregisterHotKey(*identifier);
    EXPECT_FALSE(center->isRegistrationBlocked(keyS, controlOption));
}

TEST_F(GlobalHotKeyCenterTest, SuspensionsNestAndOnlyResumesThatCountPost)
{
    add();
    posted = 0;
    center->resumeAll();
    EXPECT_EQ(posted, 0) << "nothing to resume";

    center->suspendAll();
    center->suspendAll();
    EXPECT_TRUE(system->active().empty());
    EXPECT_EQ(posted, 0);
    // Registering during a suspension hands out an identifier and posts at once, but the system is
    // not asked until the count of suspensions is back to zero.
    const auto whileSuspended = add(2);
    EXPECT_EQ(whileSuspended, 2u);
    EXPECT_EQ(system->registerCalls, 1) << "registered only at the final resume";
    // This undoes only the inner suspension: it posts, but nothing becomes active until the next
    // resume.
    center->resumeAll();
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(system->active().empty());
    center->resumeAll();
    EXPECT_EQ(posted, 3);
    EXPECT_EQ(system->active().size(), 2u);
    system->press(MacKeyCode(2), controlOption);
    EXPECT_EQ(fired, 1);
    center->resumeAll();
    EXPECT_EQ(posted, 3);
    // Two suspensions and four resumes leave just two such entries, so the nested and surplus
    // calls write none.
    EXPECT_EQ(log.messages("GlobalHotKey").filter("Global hotkeys").size(), 2);
}

TEST_F(GlobalHotKeyCenterTest, UnknownIdentifierOnlyPosts)
{
    center->unregisterHotKey(42);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(system->unregisterCalls, 0);
}

TEST_F(GlobalHotKeyCenterTest, PasteKeystrokeIsRefusedWithoutAskingTheSystem)
{
    // Key code 9 with Command is ⌘V. It is refused before the system is asked but still reported
    // as blocked; with Shift added it is accepted.
    EXPECT_FALSE(add(9, CarbonModifiers::command));
    EXPECT_EQ(system->registerCalls, 0);
    EXPECT_TRUE(center->isRegistrationBlocked(9, CarbonModifiers::command));
    EXPECT_TRUE(add(9, CarbonModifiers::command | CarbonModifiers::shift));
}

} // namespace
