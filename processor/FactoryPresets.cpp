/*
 * Builds the factory preset table once and applies a preset by converting each stored display-unit
 * value through its parameter's range, then setting it with host notification. The table's order
 * is the program order, so an index from the host's program list selects the same row.
 */
#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // This is a function-local static, so the table is built on the first call only; C++
    // guarantees that concurrent first calls build it just once.
    static const std::vector<FactoryPreset> presets = [] {
        // Every preset sets the same five parameters in this order and leaves bypass alone.
        const auto preset = [] (const char* name, float rate, float depth, float feedback, float stages, float mix)
        {
            return FactoryPreset { name,
                                   { { ParamIDs::rate, rate },
                                     { ParamIDs::depth, depth },
                                     { ParamIDs::feedback, feedback },
                                     { ParamIDs::stages, stages },
                                     { ParamIDs::mix, mix } } };
        };

        return std::vector<FactoryPreset> {
            preset ("Classic", 0.4f, 70.0f, 40.0f, 4.0f, 50.0f),
            preset ("Deep",    0.3f, 90.0f, 60.0f, 6.0f, 55.0f),
            preset ("Fast",    2.0f, 60.0f, 30.0f, 4.0f, 45.0f),
            preset ("Vintage", 0.5f, 80.0f, 50.0f, 8.0f, 50.0f),
            preset ("Subtle",  0.6f, 40.0f, 20.0f, 2.0f, 35.0f),
        };
    }();

    return presets;
}

void applyFactoryPreset (int index, juce::AudioProcessorValueTreeState& state)
{
    const auto& presets = getFactoryPresets();

    if (index < 0 || index >= (int) presets.size())
        return;

    for (const auto& setting : presets[(size_t) index].values)
        if (auto* param = state.getParameter (setting.paramID))
            param->setValueNotifyingHost (param->convertTo0to1 (setting.value));
}
