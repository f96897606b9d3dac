// The counting global operator new and delete behind ScopedAllocationCounter, and (with glibc,
// when no sanitizer owns the allocator) malloc and friends as well: JUCE's HeapBlock, and so
// AudioBuffer::setSize, allocate with malloc, not with operator new.
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #include <malloc.h>
#endif

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  // Under a sanitizer its runtime supplies malloc, so this file then leaves malloc alone and
  // counts only operator new.
  #define KIV_SANITIZER_OWNS_MALLOC 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC reports sanitizers through these macros rather than __has_feature.
 #define KIV_SANITIZER_OWNS_MALLOC 1
#endif
#if defined(__GLIBC__) && ! defined(KIV_SANITIZER_OWNS_MALLOC)
 // The malloc overrides forward to glibc's __libc_ entry points, so they are built only for glibc.
 #define KIV_COUNT_MALLOC 1
#endif

namespace
{
    // Plain thread-locals with constant initialisation: reaching them never allocates.
    thread_local int countingDepth = 0;
    // Running totals per thread, never reset; a counter reports the difference from the totals it
    // saw when it was constructed.
    thread_local long allocationCount = 0;
    thread_local long releaseCount = 0;

    // Counts only while at least one counter is alive on this thread; other threads keep a depth
    // of zero, so their heap traffic goes uncounted.
    void noteAllocation() noexcept
    {
        if (countingDepth > 0)
            ++allocationCount;
    }

    void noteRelease() noexcept
    {
        if (countingDepth > 0)
            ++releaseCount;
    }
}

#if KIV_COUNT_MALLOC
// These definitions replace the C library's malloc family for the whole program; each one notes
// the call and then hands it to glibc's own implementation.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)                    { noteAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size) { noteAllocation(); return __libc_calloc (count, size); }
    // Every realloc counts as one allocation, whether it grows or shrinks the block.
    void* realloc (void* p, std::size_t size)          { noteAllocation(); return __libc_realloc (p, size); }
    // Freeing null counts as no release, the same rule release() applies below.
    void free (void* p)                                { if (p != nullptr) noteRelease(); __libc_free (p); }
}
#endif

namespace
{
    // The allocator under operator new, not counted a second time.
    void* rawAllocate (std::size_t size) noexcept
    {
#if KIV_COUNT_MALLOC
        // Calls glibc directly, so that an operator new is counted once by allocate and not a
        // second time by the malloc override.
        return __libc_malloc (size);
#else
        return std::malloc (size);
#endif
    }

    void rawRelease (void* p) noexcept
    {
#if KIV_COUNT_MALLOC
        __libc_free (p);
#else
        std::free (p);
#endif
    }

    void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
    {
#if defined(_WIN32)
        return _aligned_malloc (size, alignment);
#else
        void* p = nullptr;
        // posix_memalign returns zero on success; any error becomes null, which allocateOrThrow
        // turns into bad_alloc.
        return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
#endif
    }

    void rawReleaseAligned (void* p) noexcept
    {
#if defined(_WIN32)
        _aligned_free (p);
#else
        // Memory from posix_memalign is returned with free, so the plain release serves; only
        // Windows needs _aligned_free.
        rawRelease (p);
#endif
    }

    constexpr std::size_t plainAlignment = alignof (std::max_align_t);

    void* allocate (std::size_t size, std::size_t alignment = plainAlignment) noexcept
    {
        // Noted before the attempt, so an allocation that fails is still counted.
        noteAllocation();

        // A zero-byte request becomes one byte, so that a successful new still returns a distinct
        // pointer that is not null.
        if (size == 0)
            size = 1;

        // For example, align_val_t(64) on a platform where max_align_t has an alignment of 16
        // takes the aligned path; release makes the same choice from the same alignment.
        return alignment <= plainAlignment ? rawAllocate (size) : rawAllocateAligned (size, alignment);
    }

    void* allocateOrThrow (std::size_t size, std::size_t alignment = plainAlignment)
    {
        if (auto* p = allocate (size, alignment))
            return p;

        // Only the throwing forms come through here; the nothrow forms call allocate directly and
        // return null.
        throw std::bad_alloc();
    }

    void release (void* p, std::size_t alignment = plainAlignment) noexcept
    {
        // Deleting null does nothing and counts as no release.
        if (p == nullptr)
            return;

        noteRelease();

        // Mirrors the choice made in allocate, so aligned memory reaches the matching release
        // function.
        if (alignment <= plainAlignment)
            rawRelease (p);
        else
            rawReleaseAligned (p);
    }
}

// Every replaceable global form is defined, so no new or delete expression can reach the heap
// without passing the counter.
void* operator new (std::size_t size)                                               { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                             { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept               { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept             { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                           { return allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a)                         { return allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept{ return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept{ return allocate (size, (std::size_t) a); }

void operator delete (void* p) noexcept                                             { release (p); }
void operator delete[] (void* p) noexcept                                           { release (p); }
// The sized forms ignore the size; the raw release functions do not need it.
void operator delete (void* p, std::size_t) noexcept                                { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                              { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                      { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                    { release (p); }
// The aligned forms pass their alignment on, so release picks the same path that allocate took.
void operator delete (void* p, std::align_val_t a) noexcept                         { release (p, (std::size_t) a); }
void operator delete[] (void* p, std::align_val_t a) noexcept                       { release (p, (std::size_t) a); }
void operator delete (void* p, std::size_t, std::align_val_t a) noexcept            { release (p, (std::size_t) a); }
void operator delete[] (void* p, std::size_t, std::align_val_t a) noexcept          { release (p, (std::size_t) a); }
void operator delete (void* p, std::align_val_t a, const std::nothrow_t&) noexcept  { release (p, (std::size_t) a); }
void operator delete[] (void* p, std::align_val_t a, const std::nothrow_t&) noexcept{ release (p, (std::size_t) a); }

namespace kiv::test
{
    // Takes the current totals before raising the depth, so counting starts from zero; with
    // counters nested, each one reports only the traffic since its own construction.
    ScopedAllocationCounter::ScopedAllocationCounter() noexcept
        : allocationsAtStart (allocationCount), releasesAtStart (releaseCount)
    {
        ++countingDepth;
    }

    // Counting stops once the last counter on this thread is destroyed, but the totals are kept.
    // The counter must be destroyed on the thread that made it, because the depth is per thread.
    ScopedAllocationCounter::~ScopedAllocationCounter() { --countingDepth; }

    long ScopedAllocationCounter::allocations() const noexcept { return allocationCount - allocationsAtStart; }
    long ScopedAllocationCounter::releases() const noexcept    { return releaseCount - releasesAtStart; }

    // Reports whether the malloc overrides are built in; the malloc test skips itself when they
    // are not.
    bool ScopedAllocationCounter::countsMalloc() noexcept
    {
#if KIV_COUNT_MALLOC
        return true;
#else
        return false;
#endif
    }
}
