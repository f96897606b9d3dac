// libFuzzer target: arbitrary bytes handed to one long-lived processor as a saved state, then
// saved again and a block processed, as a host restoring a damaged or hostile project would.
// Besides the sanitizers' own reports, it traps when a restore leaves a parameter outside its
// range, when the processor's own save does not restore to the same values, or when a block
// of ordinary audio comes out non-finite.
#include "processor/PhaserProcessor.h"
#include "processor/StateReader.h"

#include <cmath>
#include <cstdint>

namespace
{
    struct Harness
    {
        Harness()
        {
            processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
        }

        static constexpr int blockSize = 64;

        juce::ScopedJuceInitialiser_GUI juce;
        PhaserProcessor processor;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    std::vector<float> parameterValues (PhaserProcessor& processor)
    {
        std::vector<float> values;

        for (auto* param : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*param);
            const auto& range = ranged.getNormalisableRange();
            const auto value = processor.apvts.getRawParameterValue (ranged.paramID)->load();

            if (! (value >= range.start && value <= range.end))
                __builtin_trap();

            values.push_back (value);
        }

        return values;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;
    auto& processor = harness.processor;

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    const auto restored = parameterValues (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (saved.isEmpty() || StateReader::check (saved.getData(), saved.getSize()) != StateReader::Verdict::safe)
        __builtin_trap();

    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    if (parameterValues (processor) != restored)
        __builtin_trap();

    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Harness::blockSize; ++i)
            harness.buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

    processor.processBlock (harness.buffer, harness.midi);

    if (! std::isfinite (harness.buffer.getMagnitude (0, Harness::blockSize)))
        __builtin_trap();

    return 0;
}
