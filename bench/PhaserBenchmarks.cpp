// Cost per stereo sample of the plug-in's processBlock, side by side with JUCE's own six-stage
// juce::dsp::Phaser and with the bare arithmetic of the phaser (BareLoop.h), on the same buffers
// in the same run; prints the ratios at the end.
#include "BareLoop.h"
#include "NoiseSignal.h"
#include "RatioReporter.h"

#include "processor/PhaserProcessor.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
    using namespace kiv::bench;

    constexpr double sampleRate = 48000.0;
    constexpr int maxBlockSize = 512;
    // Every stage count is run at every block size, giving six ours and six bare benchmarks plus
    // one juce::dsp::Phaser per block size.
    const int stageCounts[] = { 2, 4, 8 };
    const int blockSizes[] = { 64, 512 };
    constexpr int juceStages = 6;   // juce::dsp::Phaser's fixed chain length

    // Takes the value in display units and converts it through the parameter's range; stages 4 in
    // the range 2 to 8 becomes (4 - 2) / 6, about 0.333.
    void setParameter (PhaserProcessor& p, const char* id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void ours (benchmark::State& state, int stages, int blockSize)
    {
        PhaserProcessor processor;
        // Two inputs and two outputs, because processBlock only runs the phaser when it sees at
        // least two output channels; otherwise this would time a pass-through.
        processor.setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
        processor.prepareToPlay (sampleRate, maxBlockSize);
        // prepareToPlay does not touch the parameters; the new stage count is read at the start of
        // the first processBlock.
        setParameter (processor, ParamIDs::stages, (float) stages);

        NoiseSignal signal (blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            // Only the input is restored; the LFO phase, the allpass states and the feedback carry
            // on from one iteration to the next.
            signal.refill();
            processor.processBlock (signal.work, midi);
            benchmark::DoNotOptimize (signal.work.getReadPointer (0));
        }

        countSamples (state, blockSize);
    }

    void bare (benchmark::State& state, int stages, int blockSize)
    {
        // The coefficients stay at the mid-sweep value for the whole run; only the states and the
        // feedback change between iterations.
        auto chains = bareChainsAtMidSweep();
        NoiseSignal signal (blockSize);

        for (auto _ : state)
        {
            signal.refill();
            // The runtime overload switches on the stage count the way processStereo does, so both
            // sides pay the same dispatch.
            processBare (stages, chains, signal.work.getWritePointer (0), signal.work.getWritePointer (1), blockSize, bareFeedback, bareMix);
            benchmark::DoNotOptimize (signal.work.getReadPointer (0));
        }

        countSamples (state, blockSize);
    }

    void juceDspPhaser (benchmark::State& state, int blockSize)
    {
        // Rate, depth, feedback and mix match the plug-in's defaults (0.5 Hz, 70%, 40%, 50%), and
        // the centre frequency matches the bare loop's mid-sweep.
        juce::dsp::Phaser<float> phaser;
        phaser.prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
        phaser.setRate (0.5f);
        phaser.setDepth (0.7f);
        phaser.setCentreFrequency (1300.0f);
        phaser.setFeedback (0.4f);
        phaser.setMix (0.5f);

        NoiseSignal signal (blockSize);

        for (auto _ : state)
        {
            signal.refill();
            // The block refers to the work buffer's channels, and the replacing context makes the
            // phaser write its output back into them.
            juce::dsp::AudioBlock<float> block (signal.work);
            phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
            benchmark::DoNotOptimize (signal.work.getReadPointer (0));
        }

        countSamples (state, blockSize);
    }

    // Builds the key used both to register a benchmark and to look up its result; for example,
    // ours, 8, 512 gives ours/8/512. If the two keys differ, the lookup returns 0.
    std::string name (const char* what, int stages, int blockSize)
    {
        return std::string (what) + "/" + std::to_string (stages) + "/" + std::to_string (blockSize);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    for (const auto blockSize : blockSizes)
    {
        for (const auto stages : stageCounts)
        {
            withMinimum (benchmark::RegisterBenchmark (name ("ours", stages, blockSize).c_str(), ours, stages, blockSize));
            withMinimum (benchmark::RegisterBenchmark (name ("bare", stages, blockSize).c_str(), bare, stages, blockSize));
        }

        // Registered once per block size under its fixed six stages, not once per stage count.
        withMinimum (benchmark::RegisterBenchmark (name ("juce::dsp::Phaser", juceStages, blockSize).c_str(), juceDspPhaser, blockSize));
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    std::printf ("\nns per stereo sample, fastest repetition; ratios from this run\n");
    std::printf ("%-7s %-6s %10s %10s %10s   %s\n", "stages", "block", "ours", "bare", "ours/bare", "target <= 1.15 at 8 stages, 512");
    for (const auto blockSize : blockSizes)
        for (const auto stages : stageCounts)
        {
            const auto o = reporter.nanoseconds (name ("ours", stages, blockSize));
            const auto b = reporter.nanoseconds (name ("bare", stages, blockSize));
            // A row is skipped when either benchmark did not run, for example when it was filtered
            // out on the command line.
            if (o <= 0.0 || b <= 0.0)
                continue;
            const auto ratio = o / b;
            std::printf ("%-7d %-6d %10.2f %10.2f %10.3f   %s\n", stages, blockSize, o, b, ratio,
                         stages == 8 && blockSize == 512 ? verdict (ratio <= 1.15) : "");
        }

    std::printf ("\nns per stage and stereo sample: ours against juce::dsp::Phaser (%d stages)\n", juceStages);
    std::printf ("%-7s %-6s %10s %10s %14s   %s\n", "stages", "block", "ours", "juce", "juce/ours", "target >= 3");
    for (const auto blockSize : blockSizes)
    {
        // Divided by the chain length to compare cost per stage: 12 ns over six stages is 2 ns per
        // stage.
        const auto j = reporter.nanoseconds (name ("juce::dsp::Phaser", juceStages, blockSize)) / juceStages;
        for (const auto stages : stageCounts)
        {
            const auto o = reporter.nanoseconds (name ("ours", stages, blockSize)) / stages;
            if (o <= 0.0 || j <= 0.0)
                continue;
            // For example, juce at 2 ns per stage against ours at 0.6 ns gives 3.33, which meets
            // the target.
            std::printf ("%-7d %-6d %10.3f %10.3f %14.2f   %s\n", stages, blockSize, o, j, j / o, verdict (j / o >= 3.0));
        }
    }

    return 0;
}
