#include "ui/Theme.h"

namespace kiv::ui
{
    const Theme& getTheme()
    {
        static const Theme theme;
        return theme;
    }

    juce::Font makeFont (const juce::String& typefaceName, float height, bool bold)
    {
        const int style = bold ? juce::Font::bold : juce::Font::plain;

       #if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (typefaceName, height, style));
       #else
        // JUCE 7 does not read an empty name as the default face: it asserts, picks no
        // particular typeface and drops the bold style. Its sans-serif placeholder does what
        // an empty name does on JUCE 8.
        return juce::Font (typefaceName.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : typefaceName,
                           height, style);
       #endif
    }

    juce::Font monoFont (float height)
    {
        return makeFont (juce::Font::getDefaultMonospacedFontName(), height, true);
    }
}
