#include "EllowmarchApp/AllocatorPolicy.h"

#include <malloc.h>

namespace AllocatorPolicy {

namespace {

// The largest threshold glibc accepts on 64-bit systems (half its per-thread heap size).
constexpr int heapBlockLimit = 32 << 20;
// Free memory at the top of a heap beyond this goes back to the kernel: far above what a
// dictation frees, far below what would matter next to a loaded model.
constexpr int keptFreeMemory = 512 << 20;

} // namespace

void keepFreedMemory()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, heapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, keptFreeMemory);
}

} // namespace AllocatorPolicy
