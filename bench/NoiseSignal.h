#pragma once

#include "../tests/support/Noise.h"

#include <cstring>

namespace kiv::bench
{
    // Stereo noise that every iteration copies into its work buffer first, so no variant
    // processes its own output and all of them see the same samples.
    struct NoiseSignal
    {
        explicit NoiseSignal (int blockSize) : input (kiv::test::noise (2, blockSize)), work (2, blockSize) {}

        void refill() noexcept
        {
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (work.getWritePointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) input.getNumSamples());
        }

        juce::AudioBuffer<float> input, work;
    };
}
