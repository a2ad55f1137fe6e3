/*
 * Drives OnboardingViewModel through its steps and permission checks with fakes for the keyboard,
 * the microphone and the system settings. The fakes are not passed to the model, so they have to
 * exist before it is constructed. The model keeps a copy of the permissions, read at construction,
 * on a step forward and on a live check; in between, a change in a fake stays unseen. The answer
 * to a microphone request comes through the event loop, so those tests process events before they
 * look at the result.
 */
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeMicrophoneAccess.h"
#include "Platform/Testing/FakeSystemSettings.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

namespace {

class OnboardingViewModelTest : public testing::Test {
protected:
    FakeKeyboardAccess keyboard;
    FakeMicrophoneAccess microphone;
    FakeSystemSettings settings;
};

TEST_F(OnboardingViewModelTest, StartsOnTheFirstStepWithThePermissionsAsTheyAre)
{
    // Both permissions are set before the model exists, because its constructor takes the first
    // reading.
    keyboard.trusted = false;
    microphone.setAuthorization(MicrophoneAuthorization::granted);
    OnboardingViewModel model;
    EXPECT_EQ(model.currentStep(), 1);
    EXPECT_FALSE(model.hasAccessibility());
    EXPECT_TRUE(model.hasMicrophone());
    EXPECT_TRUE(model.testDictationText().isEmpty());
}

TEST_F(OnboardingViewModelTest, StepsMoveOneAtATimeWithinOneToFive)
{
    OnboardingViewModel model;
    // Stepping back from 1 and forward from 5 leaves the step where it is; neither wraps around.
    model.prevStep();
    EXPECT_EQ(model.currentStep(), 1);
    for (int expected = 2; expected <= 5; ++expected) {
        model.nextStep();
        EXPECT_EQ(model.currentStep(), expected);
    }
    model.nextStep();
    EXPECT_EQ(model.currentStep(), 5);
    model.prevStep();
    EXPECT_EQ(model.currentStep(), 4);
}

TEST_F(OnboardingViewModelTest, OnlyAStepForwardReadsThePermissionsAgain)
{
    keyboard.trusted = false;
    OnboardingViewModel model;
    keyboard.trusted = true;
    microphone.setAuthorization(MicrophoneAuthorization::granted);
    model.nextStep();
    EXPECT_TRUE(model.hasAccessibility());
    EXPECT_TRUE(model.hasMicrophone());

    keyboard.trusted = false;
    // The permission is gone by now, but a step back does not read it, so the model still reports
    // the value from the last step forward.
    model.prevStep();
    EXPECT_TRUE(model.hasAccessibility());

    keyboard.trusted = true;
    // The model is back on step 1, so four steps reach 5. Access is granted on the way, which
    // leaves the model with true before the last check.
    for (int step = 1; step <= 4; ++step)
        model.nextStep();
    ASSERT_EQ(model.currentStep(), 5);
    keyboard.trusted = false;
    model.nextStep();
    EXPECT_TRUE(model.hasAccessibility()) << "the last step reads nothing";
}

TEST_F(OnboardingViewModelTest, EveryLiveCheckTellsTheListenersEvenWithoutAChange)
{
    OnboardingViewModel model;
    QSignalSpy spy(&model, &OnboardingViewModel::permissionsChanged);
    model.checkPermissionsLive();
    model.checkPermissionsLive();
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(OnboardingViewModelTest, MicrophoneRequestFollowsTheCurrentPermission)
{
    struct Case {
        MicrophoneAuthorization authorization;
        int requests;
        bool opensSettings;
        bool hasMicrophoneAfter;
    };
    // A denied permission leads to the settings page and makes no request, and a granted one needs
    // neither. The other two make a request that stays unanswered here, so the model has no
    // microphone afterwards.
    const Case cases[] = {
        {MicrophoneAuthorization::denied, 0, true, false},
        {MicrophoneAuthorization::granted, 0, false, true},
        {MicrophoneAuthorization::undetermined, 1, false, false},
        {MicrophoneAuthorization::restricted, 1, false, false},
    };
    for (const Case& c : cases) {
        // A fresh fake for each row starts with no pending requests. With one shared fake the
        // request left by the undetermined row would be counted again in the restricted row.
        FakeMicrophoneAccess access;
        settings.opened.clear();
        OnboardingViewModel model;
        // Set after the model took its first reading, so the true expected in the granted row can
        // only come from requestMicrophoneAccess reading the permission again.
        access.setAuthorization(c.authorization);
        model.requestMicrophoneAccess();
        EXPECT_EQ(access.pendingRequests(), c.requests) << int(c.authorization);
        EXPECT_EQ(!settings.opened.empty(), c.opensSettings) << int(c.authorization);
        if (c.opensSettings) {
            EXPECT_EQ(settings.opened.front(), SystemSettingsPane::microphone);
        }
        EXPECT_EQ(model.hasMicrophone(), c.hasMicrophoneAfter) << int(c.authorization);
    }
}

TEST_F(OnboardingViewModelTest, TheAnswerToARequestArrivesOnTheMainThread)
{
    OnboardingViewModel model;
    model.requestMicrophoneAccess();
    microphone.answer(true);
    EXPECT_FALSE(model.hasMicrophone()) << "not inside the answering call";
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.hasMicrophone());
}

// The answer belonged to the closed wizard: a wizard opened since reads the permission
// itself, when it steps forward.
TEST_F(OnboardingViewModelTest, AnAnswerAfterTheWizardClosedChangesNothing)
{
    auto closed = std::make_unique<OnboardingViewModel>();
    closed->requestMicrophoneAccess();
    // The model is destroyed while its request is still pending, so the answer below arrives for
    // an object that no longer exists.
    closed.reset();
    OnboardingViewModel reopened;
    QSignalSpy changes(&reopened, &OnboardingViewModel::permissionsChanged);
    microphone.answer(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(microphone.pendingRequests(), 0);
    // The second model read the permission before the answer came and has not stepped forward
    // since, so it keeps false and emits nothing.
    EXPECT_FALSE(reopened.hasMicrophone());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(OnboardingViewModelTest, EachDictationReplacesThePracticeText)
{
    OnboardingViewModel model;
    // Typed text is replaced like an earlier dictation; nothing is appended.
    model.setTestDictationText("typed");
    model.didReceiveTranscribedText("first");
    model.didReceiveTranscribedText("second");
    EXPECT_EQ(model.testDictationText(), "second");
}

} // namespace
