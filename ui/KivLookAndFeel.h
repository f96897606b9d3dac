#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::ui
{
    // The editor's look-and-feel: JUCE's V4 dark scheme recoloured with the palette, plus its
    // own rotary knob (track, glowing value arc, flat face, bar pointer).
    class KivLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        KivLookAndFeel();

        void applyPalette();

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                               float sliderPosProportional, float rotaryStartAngle,
                               float rotaryEndAngle, juce::Slider& slider) override;
    };
}
