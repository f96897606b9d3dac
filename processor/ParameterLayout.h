#pragma once

#include <juce_core/juce_core.h>

// The parameter identifiers: the keys of the host parameters, the saved state, the presets
// and the editor's attachments. Saved projects depend on them, so they never change.
namespace ParamIDs
{
    inline constexpr const char* rate     = "rate";
    inline constexpr const char* depth    = "depth";
    inline constexpr const char* feedback = "feedback";
    inline constexpr const char* stages   = "stages";
    inline constexpr const char* mix      = "mix";
    inline constexpr const char* bypass   = "bypass";
}

// Value-to-text functions of the float parameters; the host and the knobs show the same texts.
juce::String rateToText (float value, int maximumStringLength);
juce::String percentToText (float value, int maximumStringLength);
juce::String stagesToText (float value, int maximumStringLength);
