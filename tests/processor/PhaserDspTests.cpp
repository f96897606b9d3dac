// The phaser's audio path: the reference model match, what filter theory predicts, how the
// stream behaves across blocks, bypass, layouts and meters, and recovery from bad input.
#include "support/AudioCompare.h"
#include "support/ReferencePhaser.h"
#include "support/TestSupport.h"

#include <limits>

using kiv::test::identical;
using kiv::test::PhaserSettings;
using kiv::test::ReferencePhaser;
using kiv::test::noise;
using kiv::test::preparedProcessor;
using kiv::test::processBlock;
using kiv::test::processInBlocks;
using kiv::test::sameBits;
using kiv::test::set;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Touches every setting except bypass, which the tests drive separately through set.
    void apply (PhaserProcessor& p, const PhaserSettings& s)
    {
        set (p, ParamIDs::rate, s.rate);
        set (p, ParamIDs::depth, s.depth);
        set (p, ParamIDs::feedback, s.feedback);
        set (p, ParamIDs::stages, s.stages);
        set (p, ParamIDs::mix, s.mix);
    }

    // The values the processor reads at its next block (snapped to each parameter's step).
    PhaserSettings readBack (PhaserProcessor& p)
    {
        // The raw atomics hold the snapped values, so the reference model gets exactly what the
        // processor used rather than the requested numbers.
        const auto raw = [&p] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
        return { raw (ParamIDs::rate), raw (ParamIDs::depth), raw (ParamIDs::feedback), raw (ParamIDs::stages), raw (ParamIDs::mix) };
    }

    // Runs the model in place on channels 0 and 1 only, so the buffer must be stereo; start and
    // length pick the same slice the processor was given.
    void referenceBlock (ReferencePhaser& model, juce::AudioBuffer<float>& buffer, int start, int length, const PhaserSettings& s)
    {
        model.process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), length, s);
    }

    // Starts from 0, so an empty or silent range reports 0.
    float peak (const juce::AudioBuffer<float>& b, int channel, int start, int length)
    {
        float m = 0.0f;
        for (int i = start; i < start + length; ++i)
            m = std::max (m, std::abs (b.getSample (channel, i)));
        return m;
    }

    // The largest absolute sample of [start, start + length) over every channel.
    float blockPeak (const juce::AudioBuffer<float>& b, int start, int length)
    {
        float m = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            m = std::max (m, peak (b, ch, start, length));
        return m;
    }

    // Sums squares in double over [start, start + length); the tests mostly compare the ratio of
    // two rms values over the same range.
    double rms (const juce::AudioBuffer<float>& b, int channel, int start, int length)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
        return std::sqrt (sum / length);
    }

    // A prepared processor with these settings, which it takes up at its first block.
    std::unique_ptr<PhaserProcessor> phaser (const PhaserSettings& s, double sampleRate = 48000.0, int blockSize = 512)
    {
        auto p = preparedProcessor (sampleRate, blockSize);
        apply (*p, s);
        return p;
    }
}

//==============================================================================
// The processor against the reference model, bit for bit.

namespace
{
    // One bit-exact comparison: settings as passed to apply, run at this rate and cut into blocks
    // of this size.
    struct ReferenceCase
    {
        const char* name;
        double sampleRate;
        PhaserSettings settings;   // rate, depth, feedback, stages, mix
        int blockSize;
    };

    // Every stage count from 2 to 8 appears, across four sample rates, with block sizes that
    // include 1 and 37; 37 does not divide the length: three seconds at 48000 Hz is 144000
    // samples, 3891 blocks of 37 and a last one of 33.
    const ReferenceCase referenceCases[] = {
        { "defaults", 48000.0, {}, 512 },
        { "2 stages, full depth, all wet, fastest rate", 44100.0, { 8.0f, 100.0f, 0.0f, 2.0f, 100.0f }, 256 },
        { "3 stages, most feedback", 96000.0, { 2.0f, 100.0f, 90.0f, 3.0f, 50.0f }, 1024 },
        { "4 stages at 22050 Hz", 22050.0, { 1.5f, 85.0f, 70.0f, 4.0f, 60.0f }, 128 },
        { "5 stages, slowest rate, odd blocks", 48000.0, { 0.05f, 30.0f, 25.0f, 5.0f, 75.0f }, 37 },
        { "6 stages, depth 0", 44100.0, { 1.0f, 0.0f, 60.0f, 6.0f, 50.0f }, 480 },
        { "7 stages, dry only", 96000.0, { 5.0f, 70.0f, 90.0f, 7.0f, 0.0f }, 64 },
        { "8 stages, everything up, one sample per block", 48000.0, { 8.0f, 100.0f, 90.0f, 8.0f, 100.0f }, 1 },
        { "8 stages at 44100 Hz", 44100.0, { 0.7f, 100.0f, 90.0f, 8.0f, 50.0f }, 4096 },
        { "8 stages at 8000 Hz, sweep held below Nyquist", 8000.0, { 8.0f, 100.0f, 90.0f, 8.0f, 50.0f }, 100 },
    };
}

TEST (PhaserDsp, MatchesTheReferenceModelBitForBit)
{
    for (const auto& c : referenceCases)
    {
        SCOPED_TRACE (c.name);
        auto p = phaser (c.settings, c.sampleRate, c.blockSize);
        // The model runs on what the processor read, so rounding inside a parameter cannot cause a
        // mismatch; these asserts only check that the read values are the intended ones, rate
        // within 0.006 and stages exactly.
        const auto read = readBack (*p);
        ASSERT_NEAR (read.rate, c.settings.rate, 0.006f);
        ASSERT_EQ (read.stages, c.settings.stages);

        const auto length = (int) (3.0 * c.sampleRate);
        auto actual = noise (2, length, 0.5f, 7);
        auto expected = actual;

        processInBlocks (*p, actual, c.blockSize);

        ReferencePhaser model;
        model.prepare (c.sampleRate);
        // The model is cut at the same boundaries with a shorter last block: 132300 samples in
        // blocks of 256 give 516 full blocks and one of 204.
        for (int start = 0; start < length; start += c.blockSize)
            referenceBlock (model, expected, start, std::min (c.blockSize, length - start), read);

        EXPECT_TRUE (identical (actual, expected));
    }
}

// Automation: every parameter may change at every block boundary, the stage count included.
TEST (PhaserDsp, FollowsParameterChangesAtBlockBoundaries)
{
    // Fixed seed, so every run draws the same block lengths and settings.
    juce::Random random (42);
    auto p = preparedProcessor (48000.0, 700);
    ReferencePhaser model;
    model.prepare (48000.0);

    const auto length = 4 * 48000;
    auto actual = noise (2, length, 0.5f, 3);
    auto expected = actual;

    for (int start = 0; start < length;)
    {
        // Between 1 and 700 samples, never above the 700 the processor was prepared for, and
        // clipped at the end of the stream.
        const auto n = std::min (1 + random.nextInt (700), length - start);
        // Each setting is drawn across its whole range; stages is 2 + nextInt (7), so 2 to 8.
        apply (*p, { 0.05f + 7.95f * random.nextFloat(), 100.0f * random.nextFloat(), 90.0f * random.nextFloat(),
                     (float) (2 + random.nextInt (7)), 100.0f * random.nextFloat() });

        processBlock (*p, actual, start, n);
        // readBack after the block gives the snapped values the processor used for it, and the
        // model gets them for the same slice.
        referenceBlock (model, expected, start, n, readBack (*p));
        start += n;
    }

    EXPECT_TRUE (identical (actual, expected));
}

// Stages beyond the active count keep their state and coefficient; a new preparation clears
// states, feedback and oscillator but no coefficient. Block lengths are chosen so that each
// change lands between two coefficient refreshes, where the stored values are heard.
TEST (PhaserDsp, IdleStagesRejoinWithStoredStateAndCoefficient)
{
    // prepareAt 0 keeps the current preparation; any other value prepares both processor and model
    // at that rate before the step's blocks.
    struct Step { double prepareAt; PhaserSettings settings; int blocks; };
    const PhaserSettings eight { 3.0f, 100.0f, 80.0f, 8.0f, 50.0f }, two { 3.0f, 100.0f, 80.0f, 2.0f, 50.0f };

    const struct { const char* name; std::vector<Step> steps; } scenarios[] = {
        { "stages raised from 2 to 8", { { 48000.0, eight, 20 }, { 0.0, two, 17 }, { 0.0, eight, 20 } } },
        { "raised after a new preparation at another rate",
          { { 48000.0, eight, 20 }, { 96000.0, two, 33 }, { 0.0, eight, 20 }, { 0.0, two, 5 }, { 0.0, eight, 5 } } },
    };

    constexpr int blockSize = 1000;

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        PhaserProcessor p;
        // Sets two inputs and two outputs without preparing; the first step of each scenario does
        // the preparation.
        p.setPlayConfigDetails (2, 2, 48000.0, blockSize);
        ReferencePhaser model;

        int totalBlocks = 0;
        for (const auto& step : scenario.steps)
            totalBlocks += step.blocks;

        auto actual = noise (2, totalBlocks * blockSize, 0.5f, 11);
        auto expected = actual;

        int block = 0;
        for (const auto& step : scenario.steps)
        {
            if (step.prepareAt > 0.0)
            {
                p.prepareToPlay (step.prepareAt, blockSize);
                model.prepare (step.prepareAt);
            }

            apply (p, step.settings);
            for (int i = 0; i < step.blocks; ++i, ++block)
            {
                processBlock (p, actual, block * blockSize, blockSize);
                referenceBlock (model, expected, block * blockSize, blockSize, readBack (p));
            }
        }

        EXPECT_TRUE (identical (actual, expected));
    }
}

//==============================================================================
// What filter theory says about a fixed chain (depth 0: every stage at 400 Hz).

namespace
{
    // Phase of one first-order allpass (a + z^-1) / (1 + a z^-1) tuned to fc, at f:
    // -2 atan (tan (pi f / fs) / tan (pi fc / fs)), which is -90 degrees at fc.
    double allpassPhase (double f, double fc, double fs)
    {
        // At f equal to fc the ratio is 1, atan gives pi / 4, and the phase is -pi / 2.
        return -2.0 * std::atan (std::tan (pi * f / fs) / std::tan (pi * fc / fs));
    }

    // The frequency at which one stage tuned to fc has the given phase (in (-pi, 0)).
    double frequencyAtPhase (double phase, double fc, double fs)
    {
        // Inverts allpassPhase: tan (pi f / fs) = tan (pi fc / fs) * tan (-phase / 2). For phase
        // -pi / 2 the second tan is 1, so f = fc.
        return fs / pi * std::atan (std::tan (pi * fc / fs) * std::tan (-phase / 2.0));
    }

    PhaserSettings fixedChain (int stages, float mix)
    {
        // Depth 0 holds every stage still whatever the rate, and feedback 0 leaves a plain cascade
        // of allpass stages, so the formulas above apply directly.
        return { 1.0f, 0.0f, 0.0f, (float) stages, mix };
    }
}

TEST (PhaserDsp, FixedChainIsAllpass)
{
    for (const auto stages : { 2, 5, 8 })
    {
        SCOPED_TRACE (stages);
        // Mix 100 outputs the chain alone, which passes every frequency at unity gain, so the rms
        // over ten seconds of noise must stay within 0.2% of the input's.
        auto p = phaser (fixedChain (stages, 100.0f));
        const auto length = 10 * 48000;
        auto buffer = noise (2, length, 0.5f, 5);
        const auto input = buffer;
        processInBlocks (*p, buffer, 512);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rms (buffer, ch, 0, length) / rms (input, ch, 0, length), 1.0, 0.002) << "channel " << ch;
    }
}

// At mix 50 the output is (1 + H^N) / 2: a notch where the chain's phase reaches -180 degrees,
// and unity gain where it reaches -360.
TEST (PhaserDsp, FixedChainNotchesWhereItsPhaseReachesMinus180Degrees)
{
    constexpr double fs = 48000.0, tuning = 400.0;

    for (const auto stages : { 2, 3, 4, 8 })
    {
        // For N equal stages to sum to -180 degrees, each must contribute -pi / N; the pass point
        // needs -2 pi / N each.
        const auto notch = frequencyAtPhase (-pi / stages, tuning, fs);
        // With two stages that is -pi per stage, reached only at Nyquist where the tan is
        // infinite, so fs / 4 is taken instead: there each stage is near -3.089 rad, and |cos
        // (-3.089)| is about 0.9987, above the 0.99 bound.
        const auto pass = stages == 2 ? fs / 4.0 : frequencyAtPhase (-2.0 * pi / stages, tuning, fs);

        for (const auto frequency : { notch, pass, 1000.0, 150.0 })
        {
            SCOPED_TRACE (juce::String (stages) + " stages, " + juce::String (frequency, 1) + " Hz");
            // At mix 50 the output is (1 + e^(j theta)) / 2, whose magnitude is |cos (theta / 2)|;
            // theta is N times one stage's phase.
            const auto expectedGain = std::abs (std::cos (stages * allpassPhase (frequency, tuning, fs) / 2.0));

            auto p = phaser (fixedChain (stages, 50.0f), fs);
            auto buffer = kiv::test::sine (2, (int) (2 * fs), frequency, fs);
            const auto input = buffer;
            processInBlocks (*p, buffer, 512);

            const auto settled = (int) fs;   // the chain's transient is long gone after a second
            for (int ch = 0; ch < 2; ++ch)
            {
                // Measured over the second second only, against the input over the same samples.
                const auto gain = rms (buffer, ch, settled, (int) fs) / rms (input, ch, settled, (int) fs);
                EXPECT_NEAR (gain, expectedGain, 0.003) << "channel " << ch;

                if (frequency == notch)
                {
                    EXPECT_LT (gain, 0.003);
                }
                if (frequency == pass)
                {
                    EXPECT_GT (gain, 0.99);
                }
            }
        }
    }
}

// The first sample after preparation refreshes at phase 0: sine 0 for the left chain, sine 1
// for the right one a quarter cycle ahead, with the 200 Hz base counted twice. With three
// stages the first impulse-response sample is a^3, from which the tuning follows.
TEST (PhaserDsp, FirstRefreshTunesLeftToMidSweepAndRightToTheTop)
{
    for (const auto fs : { 44100.0, 48000.0 })
        for (const auto depth : { 0.0f, 25.0f, 70.0f, 100.0f })
        {
            SCOPED_TRACE (juce::String (fs) + " Hz, depth " + juce::String (depth));
            // Feedback 0 and mix 100 leave the bare three-stage chain at the output; one block of
            // 16 holds the whole impulse.
            auto p = phaser ({ 8.0f, depth, 0.0f, 3.0f, 100.0f }, fs, 16);

            juce::AudioBuffer<float> impulse (2, 16);
            impulse.clear();
            impulse.setSample (0, 0, 1.0f);
            impulse.setSample (1, 0, 1.0f);
            processInBlocks (*p, impulse, 16);

            // Depth scales the offset above 400 Hz: depth 25 expects 875 Hz on the left and 1350
            // Hz on the right; depth 0 puts both at 400 Hz.
            const double expected[] = { 400.0 + 1900.0 * depth / 100.0, 400.0 + 3800.0 * depth / 100.0 };
            for (int ch = 0; ch < 2; ++ch)
            {
                // Each stage's first response sample is its coefficient a, so the chain's is a^3;
                // cbrt recovers a with its sign.
                const auto a = std::cbrt ((double) impulse.getSample (ch, 0));
                // Turns a back into a tuning through tan (pi fc / fs) = (1 + a) / (1 - a).
                const auto tuned = fs / pi * std::atan ((1.0 + a) / (1.0 - a));
                EXPECT_NEAR (tuned, expected[ch], 0.05) << "channel " << ch;
            }
        }
}

//==============================================================================
// The stream across blocks.

TEST (PhaserDsp, BlockSizeDoesNotChangeTheOutputAndPreparationRestartsIt)
{
    const PhaserSettings settings { 8.0f, 100.0f, 90.0f, 6.0f, 50.0f };
    const auto input = noise (2, 3 * 48000, 0.5f, 9);

    auto first = input;
    auto p = phaser (settings, 48000.0, 4096);
    // The reference output uses one-sample blocks on a processor prepared for 4096, so block size
    // is not tied to the prepared size.
    processInBlocks (*p, first, 1);

    for (const auto blockSize : { 37, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        auto output = input;
        // A new processor per block size; any dependence on where blocks split would show as a
        // mismatch.
        processInBlocks (*phaser (settings, 48000.0, 4096), output, blockSize);
        EXPECT_TRUE (identical (output, first));
    }

    // Preparing again must reset all state, so the same input replays the first output exactly
    // after three seconds of running.
    p->prepareToPlay (48000.0, 4096);
    auto again = input;
    processInBlocks (*p, again, 512);
    EXPECT_TRUE (identical (again, first));
}

// Blocks of 500 leave the refresh countdown mid-way, so a countdown that ran on during bypass
// would show as well as an oscillator or a filter that did.
TEST (PhaserDsp, OwnBypassPassesAudioAndFreezesTheState)
{
    const PhaserSettings settings { 8.0f, 100.0f, 70.0f, 5.0f, 50.0f };
    constexpr int blockSize = 500;
    // One processor is bypassed for blocks 3 to 6; the other is never bypassed and only ever sees
    // the six other blocks.
    auto bypassed = phaser (settings, 48000.0, blockSize);
    auto neverBypassed = phaser (settings, 48000.0, blockSize);

    const auto input = noise (2, 10 * blockSize, 0.5f, 13);
    auto output = input;
    for (int block = 0; block < 10; ++block)
    {
        const auto bypass = block >= 3 && block < 7;
        set (*bypassed, ParamIDs::bypass, bypass ? 1.0f : 0.0f);
        processBlock (*bypassed, output, block * blockSize, blockSize);

        if (bypass)
        {
            const auto inputPeak = blockPeak (input, block * blockSize, blockSize);
            // While bypassed, both cells show the input peak, as the output is the input.
            EXPECT_EQ (bypassed->meterLevels.load (MeterLevels::input), inputPeak);
            EXPECT_EQ (bypassed->meterLevels.load (MeterLevels::output), inputPeak);
        }
    }

    EXPECT_TRUE (identical (output, input, 3 * blockSize, 7 * blockSize));

    // The same stream without the bypassed blocks.
    const auto withoutBypassedBlocks = [] (const juce::AudioBuffer<float>& stream)
    {
        // Keeps blocks 0 to 2 and 7 to 9: 1500 samples from the start, then 1500 from sample 3500.
        juce::AudioBuffer<float> shortened (2, 6 * blockSize);
        for (int ch = 0; ch < 2; ++ch)
        {
            shortened.copyFrom (ch, 0, stream, ch, 0, 3 * blockSize);
            shortened.copyFrom (ch, 3 * blockSize, stream, ch, 7 * blockSize, 3 * blockSize);
        }
        return shortened;
    };

    auto expected = withoutBypassedBlocks (input);
    processInBlocks (*neverBypassed, expected, blockSize);
    // If bypass froze everything, the unbypassed blocks of one stream equal a stream that never
    // contained the bypassed ones.
    EXPECT_TRUE (identical (withoutBypassedBlocks (output), expected));
}

TEST (PhaserDsp, MonoLayoutPassesAudioThroughAndMetersIt)
{
    PhaserProcessor p;
    // The mono layout must be accepted; even the heaviest settings then leave the signal
    // unchanged.
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    p.prepareToPlay (48000.0, 512);
    apply (p, { 8.0f, 100.0f, 90.0f, 8.0f, 100.0f });

    const auto input = noise (1, 4 * 512, 0.5f, 17);
    auto output = input;
    for (int block = 0; block < 4; ++block)
    {
        processBlock (p, output, block * 512, 512);
        const auto blockPeak = peak (input, 0, block * 512, 512);
        EXPECT_EQ (p.meterLevels.load (MeterLevels::input), blockPeak);
        EXPECT_EQ (p.meterLevels.load (MeterLevels::output), blockPeak);
    }

    EXPECT_TRUE (identical (output, input));
}

TEST (PhaserDsp, ZeroLengthBlockZeroesBothCellsAndChangesNothingElse)
{
    for (const auto bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "own bypass on" : "own bypass off");
        const PhaserSettings settings { 8.0f, 100.0f, 70.0f, 5.0f, 50.0f };
        auto withEmptyBlock = phaser (settings);
        auto without = phaser (settings);

        const auto input = noise (2, 2 * 300, 0.5f, 19);
        auto output = input, expected = input;
        processBlock (*withEmptyBlock, output, 0, 300);
        // The cells must be nonzero first, or seeing them zeroed would prove nothing.
        ASSERT_GT (withEmptyBlock->meterLevels.load (MeterLevels::input), 0.0f);
        ASSERT_GT (withEmptyBlock->meterLevels.load (MeterLevels::output), 0.0f);

        set (*withEmptyBlock, ParamIDs::bypass, bypass ? 1.0f : 0.0f);
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        withEmptyBlock->processBlock (empty, midi);
        EXPECT_EQ (withEmptyBlock->meterLevels.load (MeterLevels::input), 0.0f);
        EXPECT_EQ (withEmptyBlock->meterLevels.load (MeterLevels::output), 0.0f);
        // Bypass goes back off so the continuation runs through the chain.
        set (*withEmptyBlock, ParamIDs::bypass, 0.0f);

        processBlock (*withEmptyBlock, output, 300, 300);
        processInBlocks (*without, expected, 300);
        // The empty block must leave no trace: the rest of the stream matches a processor that
        // never saw it.
        EXPECT_TRUE (identical (output, expected));
    }
}

// The input of a buffer flagged clear counts as silence; the output is what was written.
TEST (PhaserDsp, ClearFlaggedBufferMetersSilenceInAndTheWrittenTailOut)
{
    auto p = phaser ({ 0.5f, 70.0f, 90.0f, 8.0f, 50.0f });
    auto audio = noise (2, 512, 0.5f, 23);
    // One block of noise first, so the chain has a tail to write into the cleared buffer.
    processInBlocks (*p, audio, 512);

    juce::AudioBuffer<float> cleared (2, 512);
    cleared.clear();
    ASSERT_TRUE (cleared.hasBeenCleared());
    juce::MidiBuffer midi;
    p->processBlock (cleared, midi);

    // Writing the tail drops the cleared flag, while the input cell treats the flagged buffer as
    // silence and reads 0.
    EXPECT_FALSE (cleared.hasBeenCleared());
    const auto tailPeak = blockPeak (cleared, 0, 512);
    EXPECT_GT (tailPeak, 0.0f);
    EXPECT_EQ (p->meterLevels.load (MeterLevels::input), 0.0f);
    EXPECT_EQ (p->meterLevels.load (MeterLevels::output), tailPeak);
}

TEST (PhaserDsp, SilenceGivesExactZerosAndTheTailDecaysToThem)
{
    constexpr double fs = 48000.0;
    auto p = phaser ({ 0.5f, 100.0f, 90.0f, 8.0f, 50.0f }, fs);

    juce::AudioBuffer<float> silence (2, (int) fs);
    silence.clear();
    processInBlocks (*p, silence, 512);
    // From a cleared state, silence must give exact zeros, not tiny nonzero values.
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f) << "silence from a cleared state";

    auto audio = noise (2, (int) fs / 2, 0.5f, 29);
    processInBlocks (*p, audio, 512);

    juce::AudioBuffer<float> tail (2, (int) (5 * fs));
    tail.clear();
    processInBlocks (*p, tail, 512);

    EXPECT_GT (tail.getMagnitude (0, 512), 0.01f) << "the tail starts where the audio stopped";
    EXPECT_LT (tail.getMagnitude ((int) fs, 512), tail.getMagnitude (0, 512)) << "and decays";

    // By the fifth second of silence every sample on both channels must be exactly 0.0f.
    const auto lastSecond = (int) (4 * fs);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = lastSecond; i < tail.getNumSamples(); ++i)
            ASSERT_EQ (tail.getSample (ch, i), 0.0f) << "channel " << ch << ", sample " << i;
}

// Each cell holds the largest absolute sample over both channels, before and after.
TEST (PhaserDsp, LevelCellsHoldTheBlockPeaksOverAllChannels)
{
    auto p = phaser ({ 2.0f, 100.0f, 60.0f, 4.0f, 100.0f });
    constexpr int blockSize = 256;
    // Per-block gains for left and right: each channel leads once, then equal, then left silent,
    // then both silent.
    const float gains[][2] = { { 1.0f, 0.1f }, { 0.1f, 1.0f }, { 0.5f, 0.5f }, { 0.0f, 0.8f }, { 0.0f, 0.0f } };

    auto input = noise (2, (int) std::size (gains) * blockSize, 0.9f, 31);
    for (int block = 0; block < (int) std::size (gains); ++block)
        for (int ch = 0; ch < 2; ++ch)
            input.applyGain (ch, block * blockSize, blockSize, gains[block][ch]);

    auto output = input;
    for (int block = 0; block < (int) std::size (gains); ++block)
    {
        SCOPED_TRACE (block);
        const auto start = block * blockSize;
        processBlock (*p, output, start, blockSize);

        EXPECT_EQ (p->meterLevels.load (MeterLevels::input), blockPeak (input, start, blockSize));
        EXPECT_EQ (p->meterLevels.load (MeterLevels::output), blockPeak (output, start, blockSize));
    }

    // After the last, all-silent block the input cell is 0, yet the output cell still holds the
    // feedback tail.
    EXPECT_GT (p->meterLevels.load (MeterLevels::output), 0.0f) << "the feedback tail outlasts the silent block";
}

//==============================================================================
// Bad input and low sample rates.

// A non-finite sample must not poison the chain: it clears that channel's stages and
// feedback, as if the chain had been emptied right after that sample; the oscillator and the
// other channel run on untouched.
TEST (PhaserDsp, NonFiniteInputClearsOnlyThatChannelsChain)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf };
    const PhaserSettings settingsTable[] = { { 3.0f, 100.0f, 90.0f, 6.0f, 50.0f }, { 0.5f, 70.0f, 40.0f, 2.0f, 100.0f } };
    // 30011 is 58 * 512 + 315, so the bad sample lands inside a 512-sample block rather than on
    // its edge.
    constexpr int length = 2 * 48000, badIndex = 30011;

    for (const auto& settings : settingsTable)
        for (const auto bad : badValues)
            for (const auto channel : { 0, 1 })
            {
                SCOPED_TRACE (juce::String (bad) + " in channel " + juce::String (channel) + ", stages " + juce::String (settings.stages));
                auto p = phaser (settings);
                auto actual = noise (2, length, 0.5f, 37);
                auto expected = actual;
                actual.setSample (channel, badIndex, bad);
                processInBlocks (*p, actual, 512);

                ReferencePhaser model;
                model.prepare (48000.0);
                const auto read = readBack (*p);
                // The model gets 0 at the bad index, which keeps it finite; its chain for that
                // channel is cleared right after, so that sample leaves no trace in the expected
                // stream.
                expected.setSample (channel, badIndex, 0.0f);
                // Model up to and including the bad sample, clear that channel's chain, then the
                // rest, all with the same settings.
                referenceBlock (model, expected, 0, badIndex + 1, read);
                model.clearChain (channel);
                referenceBlock (model, expected, badIndex + 1, length - badIndex - 1, read);

                // Every output but the one at the bad sample must be finite.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        if (ch != channel || i != badIndex)
                        {
                            ASSERT_TRUE (std::isfinite (actual.getSample (ch, i))) << "channel " << ch << ", sample " << i;
                        }

                // Before the bad sample everything matches; at it only the other channel is
                // compared; after it both channels match the cleared model.
                EXPECT_TRUE (identical (actual, expected, 0, badIndex));
                EXPECT_TRUE (sameBits (actual.getSample (1 - channel, badIndex), expected.getSample (1 - channel, badIndex)));
                EXPECT_TRUE (identical (actual, expected, badIndex + 1));
            }
}

// Finite but huge input overflows the chain; it must come back rather than stay at infinity.
TEST (PhaserDsp, OverflowingInputRecovers)
{
    constexpr double fs = 48000.0;
    auto p = phaser ({ 3.0f, 100.0f, 90.0f, 8.0f, 50.0f }, fs);
    auto buffer = noise (2, (int) (3 * fs), 0.5f, 41);
    // The burst starts at 0.5 s and lasts 0.1 s: samples 24000 to 28800 at 48000 Hz.
    const auto burstStart = (int) (fs / 2), burstLength = (int) (fs / 10);
    for (int ch = 0; ch < 2; ++ch)
        buffer.applyGain (ch, burstStart, burstLength, std::numeric_limits<float>::max());

    processInBlocks (*p, buffer, 512);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << ", sample " << i;

        const auto lastSecond = (int) (2 * fs);
        // In the last second the output must be back to normal: peaks below 10 and an rms above
        // 0.1, so it neither stays huge nor falls silent.
        EXPECT_LT (peak (buffer, ch, lastSecond, (int) fs), 10.0f);
        EXPECT_GT (rms (buffer, ch, lastSecond, (int) fs), 0.1);
    }
}

// At 8400 Hz and below the top of the sweep would reach Nyquist and make the chain unstable.
TEST (PhaserDsp, LowSampleRatesStayFiniteAndBoundedAtFullDepth)
{
    // 8400 Hz is the edge named above, with 4000 and 8000 below it, each at the slowest and
    // fastest rate.
    for (const auto fs : { 4000.0, 8000.0, 8400.0 })
        for (const auto rate : { 0.05f, 8.0f })
        {
            SCOPED_TRACE (juce::String (fs) + " Hz, rate " + juce::String (rate));
            auto p = phaser ({ rate, 100.0f, 90.0f, 8.0f, 50.0f }, fs);
            auto buffer = noise (2, (int) (30 * fs), 0.5f, 43);
            processInBlocks (*p, buffer, 512);

            for (int ch = 0; ch < 2; ++ch)
            {
                float largest = 0.0f;
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto x = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x)) << "channel " << ch << ", sample " << i;
                    largest = std::max (largest, std::abs (x));
                }

                // Over 30 seconds with feedback 90 no sample may reach 20, and the rms check shows
                // the output was not silenced.
                EXPECT_LT (largest, 20.0f) << "channel " << ch;
                EXPECT_GT (rms (buffer, ch, 0, buffer.getNumSamples()), 0.1) << "channel " << ch;
            }
        }
}
