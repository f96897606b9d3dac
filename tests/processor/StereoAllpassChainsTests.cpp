// The chains' lane implementations are interchangeable: the portable two-float lanes and the
// SSE lanes give the same bits, bad input and per-stage coefficients included. The processor
// itself is held to the reference model with the platform's default lanes (PhaserDspTests).
#include "processor/StereoAllpassChains.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>
#include <vector>

#if KIV_HAS_SSE_LANES

namespace
{
    using Chain = std::array<AllpassStage, 8>;

    // State carried from one block to the next: both channels' samples, processed in place, the
    // stage arrays of both channels and each channel's feedback value.
    struct Run
    {
        std::vector<float> left, right;
        std::array<Chain, 2> stages {};
        std::array<float, 2> feedback {};
    };

    // Distinct coefficients and states per stage and channel, as after a stage-count change.
    Run startingPoint (juce::Random& random, int length)
    {
        Run run;
        for (auto& chain : run.stages)
            for (auto& stage : chain)
            {
                // nextFloat lies in [0, 1), so coefficients fall in [-0.99, 0.99).
                stage.coefficient = 1.98f * random.nextFloat() - 0.99f;
                stage.state = random.nextFloat() - 0.5f;
            }

        // Unequal feedback per channel, so the two channels do not start from the same state.
        run.feedback = { { 0.3f, -0.2f } };

        constexpr auto inf = std::numeric_limits<float>::infinity();
        for (int i = 0; i < length; ++i)
        {
            // Input samples lie in [-0.5, 0.5).
            run.left.push_back (random.nextFloat() - 0.5f);
            run.right.push_back (random.nextFloat() - 0.5f);
        }

        // Bad samples in one channel at a time, in both at once, and an overflow.
        run.left[100] = std::numeric_limits<float>::quiet_NaN();
        run.right[900] = inf;
        run.left[1500] = -inf;
        run.right[1500] = std::numeric_limits<float>::quiet_NaN();
        run.left[2100] = std::numeric_limits<float>::max();
        run.left[2101] = std::numeric_limits<float>::max();
        return run;
    }

    // Each block builds fresh chains from the stored stages and feedback and stores them back
    // afterwards, so state passes between blocks only through Run.
    template <typename Lanes, int stages>
    void process (Run& run, juce::Random random)
    {
        // The Random is taken by value, so calls with the same seed get the same block sizes,
        // coefficient changes and mix values.
        for (int start = 0; start < (int) run.left.size();)
        {
            // Blocks are 1 to 40 samples long, the last one clipped: at start 2990 of 3000, n is
            // at most 10.
            const auto n = std::min (1 + random.nextInt (40), (int) run.left.size() - start);
            kiv::dsp::StereoAllpassChains<Lanes, stages> chains (run.stages, run.feedback);

            // On about half of the blocks, two new coefficients from the same range replace the
            // per-stage ones.
            if (random.nextBool())
                chains.setCoefficients (1.98f * random.nextFloat() - 0.99f, 1.98f * random.nextFloat() - 0.99f);

            const auto mix = random.nextFloat();
            // The arguments after the length are a value below 0.9 and the pair 1 - mix and mix,
            // which sums to one.
            chains.process (run.left.data() + start, run.right.data() + start, n, 0.9f * random.nextFloat(), 1.0f - mix, mix);
            chains.storeTo (run.stages, run.feedback);
            start += n;
        }
    }

    // Any two NaNs count as equal whatever their bits; all other values must match bit for bit, so
    // 0.0f and -0.0f differ.
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
    }

    template <int stages>
    void expectScalarAndSseAgree()
    {
        SCOPED_TRACE (stages);
        // Seeding with the stage count gives each instantiation its own starting point, the same
        // on every run.
        juce::Random random (stages);
        const auto start = startingPoint (random, 3000);
        // Both copies run from the same start with seed 99, so the only difference between the
        // runs is the lane type.
        auto scalar = start, sse = start;
        process<kiv::dsp::ScalarLanes, stages> (scalar, juce::Random (99));
        process<kiv::dsp::SseLanes, stages> (sse, juce::Random (99));

        for (size_t i = 0; i < start.left.size(); ++i)
        {
            // ASSERT stops at the first differing sample instead of reporting every later one.
            ASSERT_TRUE (sameBits (scalar.left[i], sse.left[i])) << "left sample " << i;
            ASSERT_TRUE (sameBits (scalar.right[i], sse.right[i])) << "right sample " << i;
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (sameBits (scalar.feedback[ch], sse.feedback[ch]));
            for (size_t k = 0; k < 8; ++k)
            {
                EXPECT_TRUE (sameBits (scalar.stages[ch][k].coefficient, sse.stages[ch][k].coefficient)) << ch << "/" << k;
                EXPECT_TRUE (sameBits (scalar.stages[ch][k].state, sse.stages[ch][k].state)) << ch << "/" << k;
            }
        }

        // The run recovered from every bad sample.
        for (size_t i = 2200; i < start.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (sse.left[i]) && std::isfinite (sse.right[i])) << i;
    }
}

// Even and odd stage counts, up to the full eight-stage chain.
TEST (StereoAllpassChains, ScalarAndSseLanesGiveTheSameBits)
{
    expectScalarAndSseAgree<2>();
    expectScalarAndSseAgree<3>();
    expectScalarAndSseAgree<5>();
    expectScalarAndSseAgree<8>();
}

#else

TEST (StereoAllpassChains, ScalarAndSseLanesGiveTheSameBits)
{
    GTEST_SKIP() << "no SSE lanes on this target: the processor runs on the portable lanes";
}

#endif
