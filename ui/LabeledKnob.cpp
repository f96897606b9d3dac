#include "ui/LabeledKnob.h"
#include "ui/Theme.h"

namespace kiv::ui
{
    LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                              const juce::String& labelText)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 16);
        addAndMakeVisible (slider);

        label.setText (labelText, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        styleCaption();
        addAndMakeVisible (label);

        // Range, skew, step, value texts and the double-click default all come from the
        // parameter through the attachment; an unknown identifier leaves the slider unbound.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramID, slider);
    }

    LabeledKnob::~LabeledKnob() = default;

    void LabeledKnob::styleCaption()
    {
        label.setFont (monoFont (getTheme().labelFontSize));
        label.setColour (juce::Label::textColourId, getTheme().textMuted);
    }

    // The caption keeps the palette's font and colour whichever look-and-feel is in force.
    void LabeledKnob::lookAndFeelChanged()
    {
        styleCaption();
    }

    void LabeledKnob::resized()
    {
        const auto captionHeight = juce::jmin (getHeight(), 16);
        label.setBounds (0, 0, getWidth(), captionHeight);
        slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
    }
}
