/*
 * Checks that TestDictationReceiver carries the "text" of a posted transcription notification into
 * OnboardingViewModel only while the receiver exists. Each dictation is a real post through the
 * default NotificationCenter, so both the subscription and its filter are exercised, and the
 * result is read back from the model.
 */
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/TestDictationReceiver.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeMicrophoneAccess.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/NotificationNames.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TestDictationReceiverTest : public testing::Test {
protected:
    void dictate(QVariantMap userInfo)
    {
        NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchDidTranscribeText, {}, userInfo);
    }

    FakeKeyboardAccess keyboard;
    FakeMicrophoneAccess microphone;
    OnboardingViewModel model;
};

TEST_F(TestDictationReceiverTest, OnlyNonEmptyTextsReachThePracticeFieldWhileTheStepIsShown)
{
    dictate({{"text", "before the step"}});
    EXPECT_TRUE(model.testDictationText().isEmpty()) << "no receiver yet";

    // The optional lets reset() end the receiver in mid-test while the model lives on and can
    // still be read.
    std::optional<TestDictationReceiver> receiver(std::in_place, model);
    dictate({{"text", "Hello Ellowmarch"}, {"rawText", "hello ellowmarch"}, {"appName", "Ellowmarch"}});
    EXPECT_EQ(model.testDictationText(), "Hello Ellowmarch");
    dictate({{"text", ""}});
    dictate({});
    // QVariant could convert 42 to "42", so the unchanged text shows that the type itself is
    // checked.
    dictate({{"text", 42}});
    EXPECT_EQ(model.testDictationText(), "Hello Ellowmarch");
    dictate({{"text", "second"}});
    EXPECT_EQ(model.testDictationText(), "second");

    receiver.reset();
    dictate({{"text", "after the step"}});
    EXPECT_EQ(model.testDictationText(), "second");
}

} // namespace
