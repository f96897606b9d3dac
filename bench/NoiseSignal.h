#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace kiv::bench
{
    // Stereo noise that every iteration copies into its work buffer first, so no variant
    // processes its own output and all of them see the same samples.
    struct NoiseSignal
    {
        explicit NoiseSignal (int blockSize) : input (2, blockSize), work (2, blockSize)
        {
            juce::Random random (1);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        }

        void refill() noexcept
        {
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (work.getWritePointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) input.getNumSamples());
        }

        juce::AudioBuffer<float> input, work;
    };
}
