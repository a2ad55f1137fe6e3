#pragma once

// How the process's allocator treats memory that is freed.
//
// A dictation allocates and frees the activations of the speech and language models, tens to
// hundreds of megabytes, layer by layer. By default the allocator hands such blocks back to the
// kernel (unmapping them, trimming its heaps), so the next dictation takes a page fault for
// every 4 KiB it writes again; on virtual machines a fault costs tens of microseconds, so
// that alone can take longer than the encoder's arithmetic. With this policy freed memory
// stays with the process for the next dictation, up to the largest amount one has used.
namespace AllocatorPolicy {

// Call before other threads start. Blocks up to 32 MiB come from the allocator's heap, whose
// free memory is kept; larger ones are still mapped and unmapped for each use. Every thread
// allocates from that one heap: with a heap per thread, a dictation that runs on another
// worker thread than the last one would find none of the memory the last one freed. The
// model kernels allocate outside their inner loops, so the threads rarely meet at its lock.
void keepFreedMemory();

} // namespace AllocatorPolicy
