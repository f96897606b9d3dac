#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kiv::test
{
    // Deterministic white noise in [-amplitude, amplitude] on every channel. JUCE's generator
    // is integer arithmetic, so every build and platform gets the same bits.
    inline juce::AudioBuffer<float> noise (int channels, int samples, float amplitude = 0.5f, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        return buffer;
    }
}
