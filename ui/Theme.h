#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kiv::ui
{
    // The editor's one palette: a dark theme with amber accents, built on first use and
    // read-only afterwards. Every colour is opaque; callers derive any transparency themselves.
    struct Theme
    {
        juce::Colour background   { 0xff0c0c0e };
        juce::Colour panel        { 0xff141417 };
        juce::Colour knobBody     { 0xff1a1a1e };
        juce::Colour track        { 0xff26262b };
        juce::Colour outline      { 0xff34343b };
        juce::Colour accent       { 0xffe8b24c };
        juce::Colour accentBright { 0xfff3d38a };
        juce::Colour teal         { 0xff37b9a8 };
        juce::Colour text         { 0xffeceae6 };
        juce::Colour textMuted    { 0xffa6988a };
        juce::Colour textDim      { 0xff6f6357 };
        juce::Colour danger       { 0xffff5c4d };

        float trackThickness = 0.16f;   // fraction of a knob's radius
        float titleFontSize  = 22.0f;   // font heights in pixels
        float labelFontSize  = 12.0f;
        float smallFontSize  = 10.0f;
    };

    const Theme& getTheme();

    // A font of the given typeface (empty = the default sans-serif) and pixel height. The one
    // place that knows whether fonts are made from juce::FontOptions (JUCE 8) or not (JUCE 7).
    juce::Font makeFont (const juce::String& typefaceName, float height, bool bold);

    // The bold default-monospaced font of the small captions; a new font on every call.
    juce::Font monoFont (float height);
}
