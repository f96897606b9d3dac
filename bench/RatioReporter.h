#pragma once

// A console reporter that also keeps, for every benchmark, the fastest CPU time per processed
// stereo sample over its repetitions (the least disturbed on a shared machine), so that the
// program can print ratios between benchmarks of the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace kiv::bench
{
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        // Plain text: the output goes to logs more often than to a terminal.
        RatioReporter() : ConsoleReporter (OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            for (const auto& run : runs)
            {
                // Single repetitions, or the "min" statistic when only aggregates are
                // reported. A run that failed never counted its samples.
                const auto usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "min";
                const auto samples = run.counters.find ("samples");
                if (! usable || samples == run.counters.end() || samples->second.value <= 0.0)
                    continue;

                const auto seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
                const auto perSample = seconds * 1.0e9 / samples->second.value;
                auto& best = fastest[run.run_name.function_name];
                best = best > 0.0 ? std::min (best, perSample) : perSample;
            }

            ConsoleReporter::ReportRuns (runs);
        }

        // Nanoseconds per stereo sample, or 0 when the benchmark did not run.
        double nanoseconds (const std::string& name) const
        {
            const auto found = fastest.find (name);
            return found == fastest.end() ? 0.0 : found->second;
        }

    private:
        std::map<std::string, double> fastest;
    };

    // The fastest repetition, reported along with mean, median and deviation.
    inline benchmark::internal::Benchmark* withMinimum (benchmark::internal::Benchmark* b)
    {
        return b->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
    }

    // Marks a benchmark's iteration as `samples` stereo samples for the reporter.
    inline void countSamples (benchmark::State& state, int samples)
    {
        state.counters["samples"] = benchmark::Counter ((double) samples);
        state.SetItemsProcessed ((int64_t) state.iterations() * samples);
    }

    inline const char* verdict (bool met) { return met ? "met" : "MISSED"; }
}
