#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace TensorKernels {

// An allocator for buffers the kernels fill: blocks start on a 64-byte boundary (a cache
// line, so rows that threads write side by side share no line at their edges, and a
// register of 16 floats stores into one line), and elements a resize adds are left
// uninitialised instead of cleared, as every row is written before it is read.
template <typename T> struct AlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};

    AlignedAllocator() = default;
    template <typename U> AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
    // The unsized delete: clang builds without sized deallocation, where the sized one is missing.
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, alignment); }

    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const AlignedAllocator<U>&) const noexcept { return true; }
};

// Rows of floats for the kernels to fill.
template <typename T> using AlignedVector = std::vector<T, AlignedAllocator<T>>;

} // namespace TensorKernels
