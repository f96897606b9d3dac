#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

// The factory presets, offered to the host as programs and listed by the editor's chooser.

// One setting of a preset, in the parameter's display units (Hz, percent, stage count).
struct PresetValue
{
    juce::String paramID;
    float value;
};

struct FactoryPreset
{
    juce::String name;
    std::vector<PresetValue> values;
};

// The one table of presets, in program order; built on first use, then only read.
const std::vector<FactoryPreset>& getFactoryPresets();

// Writes preset [index] into the state as if a user had set each value, notifying the host;
// an index outside the table does nothing.
void applyFactoryPreset (int index, juce::AudioProcessorValueTreeState& state);
