// The built bundle driven through JUCE's VST3 host at 8 stages and 512-sample blocks, against
// the bare arithmetic of the phaser (BareLoop.h) in the same run; prints the ratio at the end.
#include "BareLoop.h"
#include "NoiseSignal.h"
#include "RatioReporter.h"

#include "host/HostedPlugin.h"

namespace
{
    using namespace kiv::bench;

    // The same rate and block size are used on both sides, so the hosted and bare runs time the
    // same amount of audio per iteration.
    constexpr double sampleRate = 48000.0;
    // stages is used as a template argument of processBare below, so the bare loop is built for
    // exactly eight stages with no runtime switch.
    constexpr int blockSize = 512, stages = 8;

    void hosted (benchmark::State& state)
    {
        HostedPlugin host (sampleRate, blockSize);
        auto* stagesParameter = host.findParameter ("Stages");
        if (stagesParameter == nullptr)
        {
            state.SkipWithError ("the bundle has no Stages parameter");
            return;
        }
        stagesParameter->setValueNotifyingHost (1.0f);   // 8 stages, applied with the next block

        // One block is processed before timing starts, so the Stages change is in effect for every
        // timed block.
        NoiseSignal signal (blockSize);
        signal.refill();
        host.process (signal.work);

        for (auto _ : state)
        {
            signal.refill();
            host.process (signal.work);
            benchmark::DoNotOptimize (signal.work.getReadPointer (0));
        }

        // Each iteration is one block, so the reporter divides the time by 512 to get nanoseconds
        // per stereo sample.
        countSamples (state, blockSize);
    }

    void bare (benchmark::State& state)
    {
        auto chains = bareChainsAtMidSweep();
        NoiseSignal signal (blockSize);

        for (auto _ : state)
        {
            signal.refill();
            processBare<stages> (chains, signal.work.getWritePointer (0), signal.work.getWritePointer (1), blockSize, bareFeedback, bareMix);
            benchmark::DoNotOptimize (signal.work.getReadPointer (0));
        }

        countSamples (state, blockSize);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    // Adds the min statistic that the reporter falls back on when only aggregates of the
    // repetitions are reported.
    withMinimum (benchmark::RegisterBenchmark ("hosted/8/512", hosted));
    withMinimum (benchmark::RegisterBenchmark ("bare/8/512", bare));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto h = reporter.nanoseconds ("hosted/8/512"), b = reporter.nanoseconds ("bare/8/512");
    // nanoseconds gives 0 for a benchmark that did not run, for example one filtered out on the
    // command line or skipped for a missing Stages parameter, so no ratio is printed.
    if (h <= 0.0 || b <= 0.0)
        return 1;

    std::printf ("\nns per stereo sample, fastest repetition; ratio from this run\n");
    std::printf ("%-7s %-6s %10s %10s %12s   %s\n", "stages", "block", "hosted", "bare", "hosted/bare", "target <= 1.35");
    // For example, 2.70 ns hosted against 2.00 ns bare gives 1.350, which just meets the target.
    std::printf ("%-7d %-6d %10.2f %10.2f %12.3f   %s\n", stages, blockSize, h, b, h / b, verdict (h / b <= 1.35));
    return 0;
}
