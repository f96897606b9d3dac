#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kiv::ui
{
    // A captioned rotary knob with an editable value box, bound by identifier to one parameter
    // of a parameter state; the dial itself is drawn by the look-and-feel found via the parents.
    class LabeledKnob : public juce::Component
    {
    public:
        LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                     const juce::String& labelText);
        ~LabeledKnob() override;

        void lookAndFeelChanged() override;
        void resized() override;

    private:
        void styleCaption();

        juce::Slider slider;
        juce::Label label;
        // Declared last so that it detaches while the slider still exists.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
    };
}
