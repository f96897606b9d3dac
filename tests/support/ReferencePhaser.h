#pragma once

// A deliberately plain model of the phaser's audio path, written step by step from the
// algorithm's description and not from the processor: tests hold the processor (in-process
// and through the VST3 host) to it sample for sample. Speed is no concern here.

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace kiv::test
{
    // Parameter values in their own units, as the processor reads them at a block's start.
    struct PhaserSettings
    {
        float rate = 0.5f;       // Hz
        float depth = 70.0f;     // percent
        float feedback = 40.0f;  // percent
        float stages = 4.0f;     // count
        float mix = 50.0f;       // percent wet
    };

    class ReferencePhaser
    {
    public:
        static constexpr int maxStages = 8;

        void prepare (double newSampleRate)
        {
            sampleRate = newSampleRate;
            phase = 0.0;
            countdown = 0;

            for (auto& chain : chains)
            {
                for (auto& stage : chain.stages)
                    stage.state = 0.0f;   // coefficients survive a new preparation

                chain.feedback = 0.0f;
            }
        }

        // Processes one stereo block in place with the settings read at its start.
        void process (float* left, float* right, int numSamples, const PhaserSettings& s)
        {
            const ScopedFlushToZero ftz;

            const double increment = (double) s.rate / sampleRate;
            const float depth = s.depth / 100.0f;
            const float mix = s.mix / 100.0f;
            float feedback = s.feedback / 100.0f;
            if (feedback > 0.95f)
                feedback = 0.95f;
            const int stages = std::clamp ((int) s.stages, 2, maxStages);

            float* const io[2] = { left, right };

            for (int j = 0; j < numSamples; ++j)
            {
                --countdown;
                if (countdown <= 0)
                {
                    countdown = 16;

                    const double offsets[2] = { 0.0, 0.25 };
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        double p = phase + offsets[ch];
                        if (p >= 1.0)
                            p = p - 1.0;

                        const float sine = (float) std::sin (p * (2.0 * pi));
                        const float f = ((((sine * 0.5f) + 0.5f) * depth) * 3800.0f + 200.0f) + 200.0f;

                        for (int k = 0; k < stages; ++k)
                        {
                            // The plug-in keeps the tuning below 0.45 fs; the sweep only gets
                            // there at sample rates of 9333 Hz and less.
                            const double tuned = std::min ((double) f, 0.45 * sampleRate);
                            const double t = std::tan ((tuned * pi) / sampleRate);
                            chains[ch].stages[k].coefficient = (float) ((t - 1.0) / (t + 1.0));
                        }
                    }
                }

                phase = phase + increment;
                if (phase >= 1.0)
                    phase = phase - 1.0;

                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& chain = chains[ch];
                    const float dry = io[ch][j];
                    float x = chain.feedback * feedback + dry;

                    for (int k = 0; k < stages; ++k)
                    {
                        auto& stage = chain.stages[k];
                        const float y = stage.coefficient * x + stage.state;
                        stage.state = x - stage.coefficient * y;
                        x = y;
                    }

                    chain.feedback = x;
                    io[ch][j] = (1.0f - mix) * dry + x * mix;
                }
            }
        }

        // Clears one channel's stage states and feedback, leaving oscillator and countdown.
        void clearChain (int channel)
        {
            for (auto& stage : chains[(size_t) channel].stages)
                stage.state = 0.0f;

            chains[(size_t) channel].feedback = 0.0f;
        }

        double getPhase() const noexcept { return phase; }

    private:
        static constexpr double pi = 3.14159265358979323846;

        // The processor runs with denormals flushed; so must the model, or tails differ.
        struct ScopedFlushToZero
        {
#if defined(__SSE__) || defined(_M_X64)
            ScopedFlushToZero() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
            ~ScopedFlushToZero() { _mm_setcsr (saved); }
            unsigned int saved;
#endif
        };

        struct Stage
        {
            float coefficient = 0.0f;
            float state = 0.0f;
        };

        struct Chain
        {
            std::array<Stage, maxStages> stages {};
            float feedback = 0.0f;
        };

        double sampleRate = 48000.0;
        double phase = 0.0;
        int countdown = 0;
        std::array<Chain, 2> chains {};
    };
}
