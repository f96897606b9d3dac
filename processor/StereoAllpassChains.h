#pragma once

#include <array>
#include <cstddef>

#include "processor/AllpassStage.h"
#include "processor/StereoLanes.h"

namespace kiv::dsp
{
    // The left and right allpass chains of one block, with their feedback: copied out of the
    // processor's stage records into locals (registers) for the block and stepped together,
    // one channel per lane. The stage count is fixed at compile time so that nothing but the
    // filter arithmetic is left in the per-sample loop.
    template <typename Lanes, int numStages>
    class StereoAllpassChains
    {
    public:
        template <std::size_t maxStages>
        StereoAllpassChains (const std::array<std::array<AllpassStage, maxStages>, 2>& stages,
                             const std::array<float, 2>& feedbackState) noexcept
            : feedback (Lanes::of (feedbackState[0], feedbackState[1]))
        {
            static_assert (numStages >= 1 && (std::size_t) numStages <= maxStages);

            for (std::size_t k = 0; k < (std::size_t) numStages; ++k)
            {
                coefficients[k] = Lanes::of (stages[0][k].coefficient, stages[1][k].coefficient);
                states[k] = Lanes::of (stages[0][k].state, stages[1][k].state);
            }
        }

        // Writes coefficients, states and feedback back; stages beyond numStages are untouched.
        template <std::size_t maxStages>
        void storeTo (std::array<std::array<AllpassStage, maxStages>, 2>& stages, std::array<float, 2>& feedbackState) const noexcept
        {
            for (std::size_t k = 0; k < (std::size_t) numStages; ++k)
            {
                stages[0][k].coefficient = coefficients[k].left();
                stages[1][k].coefficient = coefficients[k].right();
                stages[0][k].state = states[k].left();
                stages[1][k].state = states[k].right();
            }

            feedbackState = { { feedback.left(), feedback.right() } };
        }

        // Every active stage of a channel takes that channel's coefficient.
        void setCoefficients (float left, float right) noexcept
        {
            coefficients.fill (Lanes::of (left, right));
        }

        // Processes samples in place: input plus fed-back output through the chain, then the
        // dry/wet mix. A chain output that is not finite (bad input, or an overflow) would stay
        // in the states for good, so that channel's chain starts again from silence instead.
        void process (float* left, float* right, int numSamples, float feedbackGain, float dryGain, float wetGain) noexcept
        {
            const auto gain = Lanes::broadcast (feedbackGain);
            const auto dry = Lanes::broadcast (dryGain);
            const auto wet = Lanes::broadcast (wetGain);

            for (int j = 0; j < numSamples; ++j)
            {
                const auto input = Lanes::of (left[j], right[j]);
                auto x = feedback * gain + input;

                for (std::size_t k = 0; k < (std::size_t) numStages; ++k)
                {
                    const auto y = coefficients[k] * x + states[k];
                    states[k] = x - coefficients[k] * y;
                    x = y;
                }

                if (const auto bad = x.nonFiniteLanes(); bad != 0)
                {
                    for (auto& state : states)
                        state = state.zeroed (bad);

                    x = x.zeroed (bad);
                }

                feedback = x;
                const auto output = dry * input + x * wet;
                left[j] = output.left();
                right[j] = output.right();
            }
        }

    private:
        std::array<Lanes, (std::size_t) numStages> coefficients, states;
        Lanes feedback;
    };
}
