/*
 * Queues permission requests under a mutex until answer() stores the new authorization and drains
 * the queue.
 */
#include "Platform/Testing/FakeMicrophoneAccess.h"

FakeMicrophoneAccess::FakeMicrophoneAccess()
{
    MicrophoneAccess::setShared(this);
}

FakeMicrophoneAccess::~FakeMicrophoneAccess()
{
    MicrophoneAccess::setShared(nullptr);
}

MicrophoneAuthorization FakeMicrophoneAccess::authorization()
{
    std::lock_guard lock(mutex_);
    return authorization_;
}

void FakeMicrophoneAccess::requestAccess(std::function<void(bool granted)> completion)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(completion));
}

void FakeMicrophoneAccess::setAuthorization(MicrophoneAuthorization authorization)
{
    // Changes the stored value alone; waiting requests stay queued.
    std::lock_guard lock(mutex_);
    authorization_ = authorization;
}

int FakeMicrophoneAccess::pendingRequests() const
{
    std::lock_guard lock(mutex_);
    return int(requests_.size());
}

void FakeMicrophoneAccess::answer(bool granted)
{
    // The requests are swapped out and called after the lock is released, so a completion may read
    // the updated authorization or ask again; a request made there waits for the next answer.
    std::vector<std::function<void(bool)>> requests;
    {
        std::lock_guard lock(mutex_);
        authorization_ = granted ? MicrophoneAuthorization::granted : MicrophoneAuthorization::denied;
        requests.swap(requests_);
    }
    for (auto& completion : requests)
        completion(granted);
}
