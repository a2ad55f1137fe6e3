#pragma once

#include <functional>
#include <map>
#include <mutex>

namespace ModelHub {

// A flag that any thread may raise to stop a listing or a download. The download ends
// soon after with HubError::Kind::cancelled; what it already verified stays in place.
class Cancellation {
public:
    void cancel();
    bool isCancelled() const;

    // Runs onCancel on the cancelling thread when cancel() is called, or at once when it
    // already was. Once removeObserver returns, the observer is not running and never runs.
    int addObserver(std::function<void()> onCancel);
    void removeObserver(int id);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    int nextId_ = 0;
    std::map<int, std::function<void()>> observers_;
};

} // namespace ModelHub
