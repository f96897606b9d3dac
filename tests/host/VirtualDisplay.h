#pragma once

#include <juce_graphics/juce_graphics.h>

// A private X display for tests that open real windows: starts Xvfb on a free display number
// (24-bit), points DISPLAY at it, and stops it again. Also reads back the screen through X,
// because a hosted editor is the plug-in's own X window, invisible to JUCE's snapshots.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    bool isRunning() const noexcept { return displayNumber >= 0; }
    juce::String name() const { return ":" + juce::String (displayNumber); }

    // The pixels of a screen area, as the X server holds them.
    static juce::Image grabScreen (juce::Rectangle<int> area);

    // Size of the largest X window that is a descendant of the given top-level window.
    static juce::Rectangle<int> largestChildWindow (void* topLevelWindow);

private:
    int displayNumber = -1;
    int pid = -1;
};
