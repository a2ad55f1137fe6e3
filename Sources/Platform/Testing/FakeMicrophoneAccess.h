#pragma once

#include "Platform/MicrophoneAccess.h"

#include <mutex>
#include <vector>

// A permission the test sets; requests wait until the test answers them. Installs itself as
// the shared microphone permission for its lifetime.
class FakeMicrophoneAccess final : public MicrophoneAccess {
public:
    FakeMicrophoneAccess();
    ~FakeMicrophoneAccess() override;

    MicrophoneAuthorization authorization() override;
    void requestAccess(std::function<void(bool granted)> completion) override;

    void setAuthorization(MicrophoneAuthorization authorization);
    int pendingRequests() const;
    // Answers every waiting request and records the answer as the new authorization.
    void answer(bool granted);

private:
    mutable std::mutex mutex_;
    MicrophoneAuthorization authorization_ = MicrophoneAuthorization::undetermined;
    std::vector<std::function<void(bool)>> requests_;
};
