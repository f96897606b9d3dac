#pragma once

// One fixed render of the phaser that both builds make: the Linux build writes it to a file
// (RenderReference.cpp) and the Windows module, hosted under wine, is held to it. Same input,
// parameters, sample rate and blocks on both sides, so only the compilers and maths libraries
// differ.

#include "support/Noise.h"

namespace kiv::render
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr int numSamples = 48000;

    // Normalised host values, away from every default: a fast sweep, strong feedback and six
    // stages, so a wrong stage count, rate or mix shows at once.
    struct Setting
    {
        const char* parameterID;
        const char* name;
        float normalised;
    };

    inline constexpr Setting settings[] = {
        { "rate",     "Rate",     0.7f },
        { "depth",    "Depth",    0.85f },
        { "feedback", "Feedback", 0.75f },
        { "stages",   "Stages",   4.0f / 6.0f },
        { "mix",      "Mix",      0.6f },
    };

    // White noise, the same bits on both builds.
    inline juce::AudioBuffer<float> input()
    {
        return kiv::test::noise (numChannels, numSamples, 0.5f, 20240611);
    }

    // The file: channel and sample counts, then the input and the output, channel by channel,
    // as little-endian 32-bit floats.
    inline bool write (const juce::File& file, const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (stream.failedToOpen())
            return false;

        stream.writeInt (in.getNumChannels());
        stream.writeInt (in.getNumSamples());
        for (const auto* buffer : { &in, &out })
            for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
                for (int i = 0; i < buffer->getNumSamples(); ++i)
                    stream.writeFloat (buffer->getSample (ch, i));

        stream.flush();
        return stream.getStatus().wasOk();
    }

    inline bool read (const juce::File& file, juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
    {
        juce::FileInputStream stream (file);
        if (stream.failedToOpen())
            return false;

        const auto channels = stream.readInt();
        const auto samples = stream.readInt();
        if (channels != numChannels || samples != numSamples
            || stream.getTotalLength() != 8 + 2 * (juce::int64) channels * samples * 4)
            return false;

        for (auto* buffer : { &in, &out })
        {
            buffer->setSize (channels, samples);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    buffer->setSample (ch, i, stream.readFloat());
        }
        return true;
    }
}
