#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/MeterLevels.h"

namespace kiv::ui
{
    // A vertical level meter on a 60 dB scale with instant attack and smoothed release. It polls
    // one of the processor's peak cells on its own timer; nothing pushes levels to it.
    class MeterComponent : public juce::Component,
                           public juce::Timer
    {
    public:
        // levelSource must outlive the meter; levelIndex 0 shows the input peak, 1 the output.
        MeterComponent (const MeterLevels* levelSource, int levelIndex, juce::String labelText);
        ~MeterComponent() override;

        void paint (juce::Graphics& g) override;
        void timerCallback() override;

    private:
        const MeterLevels* levelSource;
        int levelIndex;
        juce::String labelText;
        float displayLevel = 0.0f;   // bar height as a fraction of the trough

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
    };
}
