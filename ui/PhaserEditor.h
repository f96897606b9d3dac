#pragma once

#include "processor/PhaserProcessor.h"
#include "ui/KivLookAndFeel.h"
#include "ui/LabeledKnob.h"
#include "ui/MeterComponent.h"

#include <array>

// The plug-in's window: a fixed 750 x 400 editor with the painted header, the preset chooser,
// the bypass toggle, five knobs and the input and output meters, all bound to the processor.
class PhaserEditor : public juce::AudioProcessorEditor
{
public:
    explicit PhaserEditor (PhaserProcessor& processor);
    ~PhaserEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void refreshPresetList();

    PhaserProcessor& processorRef;

    // Declared before the children so that it outlives them.
    kiv::ui::KivLookAndFeel editorLookAndFeel;

    // Rate, depth, feedback, stages, mix, from left to right.
    std::array<std::unique_ptr<kiv::ui::LabeledKnob>, 5> knobs;
    juce::ComboBox presetBox;
    juce::TextButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    kiv::ui::MeterComponent inputMeter { &processorRef.meterLevels, MeterLevels::input, "IN" };
    kiv::ui::MeterComponent outputMeter { &processorRef.meterLevels, MeterLevels::output, "OUT" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserEditor)
};

// The header's title and subtitle font: the default sans-serif typeface at a pixel height.
juce::Font sansFont (float height, bool bold);
