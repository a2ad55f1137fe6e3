#pragma once

#include "Base/NotificationCenter.h"

class OnboardingViewModel;

// Hands each dictation's final text to the wizard's practice field for as long as it
// lives; the test step keeps one only while it is shown. A notification without a text,
// or with an empty one, is passed over. Main thread.
class TestDictationReceiver {
public:
    explicit TestDictationReceiver(OnboardingViewModel& model);
    ~TestDictationReceiver();

    TestDictationReceiver(const TestDictationReceiver&) = delete;
    TestDictationReceiver& operator=(const TestDictationReceiver&) = delete;

private:
    NotificationCenter::ObserverId observer_;
};
