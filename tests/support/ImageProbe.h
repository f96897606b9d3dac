#pragma once

// Pixel checks for rendered and captured pictures of the editor: colours are compared
// channel by channel within a tolerance, since anti-aliasing and alpha blending move them.

#include <juce_graphics/juce_graphics.h>

namespace kiv::test
{
    inline bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Pixels of the area within the tolerance of any of the colours.
    inline int countNear (const juce::Image& image, juce::Rectangle<int> area,
                          std::initializer_list<juce::Colour> colours, int tolerance)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                count += std::any_of (colours.begin(), colours.end(),
                                      [&] (juce::Colour c) { return near (pixel, c, tolerance); }) ? 1 : 0;
            }
        return count;
    }
}
