/*
 * Helpers for tests that need exact equality of samples: sameBits compares the raw bits of two
 * floats, so 0.0f and -0.0f differ and NaNs match only with the same bits, and identical applies
 * it over a sample range of two buffers and returns a gtest assertion result that names the first
 * mismatch.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cstring>

namespace kiv::test
{
    inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    // Bit-for-bit equality of two buffers over samples [start, end), naming the first difference.
    inline testing::AssertionResult identical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                               int start = 0, int end = -1)
    {
        // A shape mismatch fails before any sample is read.
        if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
            return testing::AssertionFailure() << "buffer shapes differ";

        // Any negative end means "to the last sample", so identical (a, b, 256) checks from sample
        // 256 onwards.
        if (end < 0)
            end = actual.getNumSamples();

        // Channels are scanned in turn, so a difference in channel 0 is reported before any in
        // channel 1, even a later one.
        for (int ch = 0; ch < actual.getNumChannels(); ++ch)
            for (int i = start; i < end; ++i)
                if (! sameBits (actual.getSample (ch, i), expected.getSample (ch, i)))
                    return testing::AssertionFailure() << "channel " << ch << ", sample " << i << ": "
                                                       << actual.getSample (ch, i) << " instead of " << expected.getSample (ch, i);

        return testing::AssertionSuccess();
    }
}
