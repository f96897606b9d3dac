#pragma once

#include <juce_graphics/juce_graphics.h>

// What Windows itself shows of the module and its editor, read through the Win32 API rather
// than through JUCE: the module file's version resource and the pixels on the screen.
namespace kiv::windows
{
    // The version resource's strings (CompanyName, FileDescription, FileVersion, ProductName,
    // ProductVersion) under the language and code page that the resource declares; empty
    // when the file has no version resource.
    juce::StringPairArray versionStrings (const juce::File& module);

    // The screen's pixels in an area, as the desktop holds them.
    juce::Image grabScreen (juce::Rectangle<int> area);
}
