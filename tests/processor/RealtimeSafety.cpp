// processBlock runs on the host's audio thread and must not touch the heap: every layout,
// both own-bypass states, every stage count and block sizes from 1 to the prepared maximum,
// the first block after preparation and bad input included.
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <atomic>
#include <limits>
#include <thread>

using kiv::test::ScopedAllocationCounter;

TEST (AllocationCounter, CountsThisThreadsHeapTrafficOnly)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] {
        while (! go)
            std::this_thread::yield();
        auto* theirs = ::operator new (400);
        ::operator delete (theirs);
        done = true;
    });

    long allocations = 0, releases = 0, allocationsElsewhere = 0;
    {
        ScopedAllocationCounter counter;
        go = true;
        while (! done)
            std::this_thread::yield();
        allocationsElsewhere = counter.allocations();

        // The operators are called directly: the compiler may leave out a new-expression
        // whose object is deleted at once.
        auto* plain = ::operator new (400);
        ::operator delete (plain);
        auto* array = ::operator new[] (400);
        ::operator delete[] (array);
        auto* wide = ::operator new (256, std::align_val_t (64));
        ::operator delete (wide, std::align_val_t (64));
        allocations = counter.allocations();
        releases = counter.releases();
    }
    other.join();

    EXPECT_EQ (allocationsElsewhere, 0);
    EXPECT_EQ (allocations, 3);
    EXPECT_EQ (releases, 3);
}

TEST (AllocationCounter, CountsMallocWhereTheCLibraryAllowsIt)
{
    if (! ScopedAllocationCounter::countsMalloc())
        GTEST_SKIP() << "a sanitizer owns malloc in this build";

    ScopedAllocationCounter counter;
    juce::AudioBuffer<float> buffer;
    buffer.setSize (2, 1024);
    EXPECT_GE (counter.allocations(), 1);
}

namespace
{
    constexpr int maxBlockSize = 4096;

    struct Layout { const char* name; juce::AudioChannelSet set; };

    // Block sizes around the refresh interval, odd ones, and the prepared maximum.
    const int blockSizes[] = { 1, 2, 15, 16, 17, 64, 333, 512, 1000, 4095, maxBlockSize };
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothing)
{
    const Layout layouts[] = { { "stereo", juce::AudioChannelSet::stereo() }, { "mono", juce::AudioChannelSet::mono() } };

    for (const auto& layout : layouts)
        for (const auto bypass : { false, true })
        {
            SCOPED_TRACE (juce::String (layout.name) + (bypass ? ", own bypass on" : ", own bypass off"));

            PhaserProcessor p;
            ASSERT_TRUE (p.setBusesLayout ({ { layout.set }, { layout.set } }));
            p.prepareToPlay (48000.0, maxBlockSize);

            const auto channels = layout.set.size();
            auto audio = kiv::test::noise (channels, maxBlockSize, 0.5f, 1);
            juce::MidiBuffer midi;

            for (int stages = 2; stages <= 8; ++stages)
            {
                // Parameters change on the message thread, outside the counted scope.
                kiv::test::set (p, ParamIDs::stages, (float) stages);
                kiv::test::set (p, ParamIDs::feedback, 90.0f);
                kiv::test::set (p, ParamIDs::bypass, bypass ? 1.0f : 0.0f);

                for (const auto blockSize : blockSizes)
                {
                    juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, blockSize);
                    long allocations = 0, releases = 0;
                    {
                        ScopedAllocationCounter counter;
                        p.processBlock (block, midi);
                        allocations = counter.allocations();
                        releases = counter.releases();
                    }
                    EXPECT_EQ (allocations, 0) << stages << " stages, block of " << blockSize;
                    EXPECT_EQ (releases, 0) << stages << " stages, block of " << blockSize;
                }
            }

            // An empty block, a cleared buffer and a non-finite sample take paths of their own.
            juce::AudioBuffer<float> empty (audio.getArrayOfWritePointers(), channels, 0);
            audio.setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
            juce::AudioBuffer<float> withNaN (audio.getArrayOfWritePointers(), channels, 512);
            juce::AudioBuffer<float> cleared (channels, 512);
            cleared.clear();

            ScopedAllocationCounter counter;
            p.processBlock (empty, midi);
            p.processBlock (withNaN, midi);
            p.processBlock (cleared, midi);
            const auto allocations = counter.allocations(), releases = counter.releases();
            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (releases, 0);
        }
}
