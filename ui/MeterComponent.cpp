#include "ui/MeterComponent.h"
#include "ui/Theme.h"

#include <cmath>

namespace kiv::ui
{
    namespace
    {
        constexpr int refreshMs = 33;
        constexpr float floorDb = -60.0f;
        constexpr float releaseFactor = 0.2f;    // share of the distance closed per tick
        constexpr float dangerLevel = 0.92f;     // -4.8 dBFS on the bar scale
        constexpr int captionHeight = 15;
        constexpr float cornerSize = 3.0f;
    }

    MeterComponent::MeterComponent (const MeterLevels* source, int index, juce::String caption)
        : levelSource (source),
          levelIndex (index),
          labelText (std::move (caption))
    {
        startTimer (refreshMs);
    }

    // The timer goes first so that no tick can land on a meter being torn down.
    MeterComponent::~MeterComponent()
    {
        stopTimer();
    }

    void MeterComponent::timerCallback()
    {
        const auto level = levelSource->load (levelIndex == 0 ? MeterLevels::input : MeterLevels::output);

        // Zero, negative and NaN readings fail the test and sit at the floor.
        const auto db = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), floorDb) : floorDb;
        const auto target = juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);

        if (target > displayLevel)
            displayLevel = target;
        else
            displayLevel += (target - displayLevel) * releaseFactor;

        repaint();
    }

    void MeterComponent::paint (juce::Graphics& g)
    {
        const auto& theme = getTheme();

        auto barArea = getLocalBounds();
        const auto captionArea = barArea.removeFromBottom (captionHeight);

        g.setColour (theme.textDim);
        g.setFont (monoFont (theme.smallFontSize));
        g.drawText (labelText, captionArea.toFloat(), juce::Justification::centred, true);

        const auto trough = barArea.reduced (2).toFloat();
        g.setColour (theme.track);
        g.fillRoundedRectangle (trough, cornerSize);

        const auto bar = trough.withTop (trough.getBottom() - trough.getHeight() * displayLevel);
        g.setColour (displayLevel > dangerLevel ? theme.danger
                                                : (levelIndex == 0 ? theme.teal : theme.accent));
        g.fillRoundedRectangle (bar, cornerSize);
    }
}
