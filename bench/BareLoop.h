#pragma once

// The arithmetic floor of the phaser: the same feedback, allpass chains and dry/wet mix as the
// plug-in, with constant coefficients, no oscillator, no metering and no parameter reads.
// Anything the plug-in costs beyond this is overhead.

#include <array>
#include <cstddef>

namespace kiv::bench
{
    struct BareChains
    {
        std::array<std::array<float, 8>, 2> coefficients {}, states {};
        std::array<float, 2> feedback {};
    };

    template <int numStages>
    void processBare (BareChains& c, float* left, float* right, int numSamples, float feedbackGain, float mix) noexcept
    {
        auto a = c.coefficients;
        auto s = c.states;
        auto fb = c.feedback;
        float* const io[2] = { left, right };
        const auto dry = 1.0f - mix;

        for (int j = 0; j < numSamples; ++j)
        {
            for (std::size_t ch = 0; ch < 2; ++ch)
            {
                const auto input = io[ch][j];
                auto x = fb[ch] * feedbackGain + input;

                for (std::size_t k = 0; k < (std::size_t) numStages; ++k)
                {
                    const auto y = a[ch][k] * x + s[ch][k];
                    s[ch][k] = x - a[ch][k] * y;
                    x = y;
                }

                fb[ch] = x;
                io[ch][j] = dry * input + x * mix;
            }
        }

        c.states = s;
        c.feedback = fb;
    }

    inline void processBare (int numStages, BareChains& c, float* left, float* right, int numSamples, float feedbackGain, float mix) noexcept
    {
        switch (numStages)
        {
            case 2:  processBare<2> (c, left, right, numSamples, feedbackGain, mix); break;
            case 3:  processBare<3> (c, left, right, numSamples, feedbackGain, mix); break;
            case 4:  processBare<4> (c, left, right, numSamples, feedbackGain, mix); break;
            case 5:  processBare<5> (c, left, right, numSamples, feedbackGain, mix); break;
            case 6:  processBare<6> (c, left, right, numSamples, feedbackGain, mix); break;
            case 7:  processBare<7> (c, left, right, numSamples, feedbackGain, mix); break;
            default: processBare<8> (c, left, right, numSamples, feedbackGain, mix); break;
        }
    }

    // Coefficients of the sweep's middle (about 1300 Hz at 48 kHz), feedback and mix at the
    // plug-in's defaults.
    inline BareChains bareChainsAtMidSweep()
    {
        BareChains c;
        for (auto& chain : c.coefficients)
            chain.fill (-0.84f);
        return c;
    }

    constexpr float bareFeedback = 0.4f, bareMix = 0.5f;
}
