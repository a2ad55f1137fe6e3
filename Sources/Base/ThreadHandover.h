#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ELLOWMARCH_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ELLOWMARCH_THREAD_SANITIZER 1
#endif

#ifdef ELLOWMARCH_THREAD_SANITIZER
// The sanitizer's runtime has these with either compiler; GCC ships no header for them.
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// Work handed from one thread to another through Qt (its thread pool's queue, its event
// queue) is ordered by Qt's futex-based locks, which ThreadSanitizer does not see, as Qt is
// not built with it. These two name that ordering for it: what a thread did before
// handOver(token) happens before what another thread does after takeOver(token) with the
// same token. Without ThreadSanitizer they do nothing.
namespace ThreadHandover {

inline void handOver([[maybe_unused]] void* token)
{
#ifdef ELLOWMARCH_THREAD_SANITIZER
    __tsan_release(token);
#endif
}

inline void takeOver([[maybe_unused]] void* token)
{
#ifdef ELLOWMARCH_THREAD_SANITIZER
    __tsan_acquire(token);
#endif
}

} // namespace ThreadHandover
