#pragma once

// Counts heap traffic on the calling thread while an instance lives: every call of the global
// operator new and delete (all forms) and, where the C library allows it, of malloc, calloc,
// realloc and free. The counting operators live in the program that uses this header.

namespace kiv::test
{
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter() noexcept;
        ~ScopedAllocationCounter();

        ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
        ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

        // Allocations and releases seen on this thread since construction.
        long allocations() const noexcept;
        long releases() const noexcept;

        // Whether malloc and friends are counted too (not under the sanitizers, which own them).
        static bool countsMalloc() noexcept;

    private:
        long allocationsAtStart, releasesAtStart;
    };
}
