/*
 * Defines the value-to-text functions and builds the parameter layout. Five float parameters come
 * from a constant table in host order, each with its range, default and text function, and a
 * boolean bypass follows last. Every identifier carries version 1.
 */
#include "processor/PhaserProcessor.h"

juce::String rateToText (float value, int)
{
    return juce::String ((double) value, 2) + " Hz";
}

juce::String percentToText (float value, int)
{
    // The cast truncates, so 40.9 shows as 40%; the length limit is ignored.
    return juce::String ((int) value) + "%";
}

juce::String stagesToText (float value, int)
{
    return juce::String ((int) value);
}

juce::AudioProcessorValueTreeState::ParameterLayout PhaserProcessor::createParameterLayout()
{
    using Text = juce::String (*) (float, int);

    // A plain function pointer, rather than a std::function, lets the table stay constexpr.
    struct FloatRow
    {
        const char* id;
        const char* name;
        float start, end, interval, skew, defaultValue;
        Text toText;
    };

    // Host order. Rate's skew gives the slow rates most of a knob's travel.
    static constexpr FloatRow rows[] = {
        { ParamIDs::rate,     "Rate",     0.05f, 8.0f,   0.01f, 0.4f, 0.5f,  rateToText },
        { ParamIDs::depth,    "Depth",    0.0f,  100.0f, 0.1f,  1.0f, 70.0f, percentToText },
        { ParamIDs::feedback, "Feedback", 0.0f,  90.0f,  0.1f,  1.0f, 40.0f, percentToText },
        { ParamIDs::stages,   "Stages",   2.0f,  8.0f,   1.0f,  1.0f, 4.0f,  stagesToText },
        { ParamIDs::mix,      "Mix",      0.0f,  100.0f, 0.1f,  1.0f, 50.0f, percentToText },
    };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    for (const auto& row : rows)
        params.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { row.id, 1 },
            row.name,
            juce::NormalisableRange<float> (row.start, row.end, row.interval, row.skew),
            row.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (row.toText)));

    // Defaults to off; processBlock treats a raw value below 0.5 as not bypassed.
    params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::bypass, 1 },
                                                                  "Bypass",
                                                                  false));

    // The layout takes over the parameters from the vector's owning pointers.
    return { params.begin(), params.end() };
}
