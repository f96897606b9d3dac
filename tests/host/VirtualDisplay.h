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

    // False when Xvfb did not start, or its display could not be opened; failure() says why.
    bool isRunning() const noexcept { return displayNumber >= 0; }
    const juce::String& failure() const noexcept { return failureReason; }

    // Reads the line "N\n" in which Xvfb reports its display number on -displayfd, waiting
    // at most timeoutMs for all of it. Xvfb writes the digits and the newline separately and
    // exits when the second write fails, so the pipe must stay open until the newline is in.
    // Returns -1 and says why in `failure` when the writer closes early, the time runs out or
    // the line is not a number.
    static int readDisplayNumber (int fd, int timeoutMs, juce::String& failure);

    // The pixels of a screen area, as the X server holds them.
    static juce::Image grabScreen (juce::Rectangle<int> area);

    // Size of the largest X window that is a descendant of the given top-level window.
    static juce::Rectangle<int> largestChildWindow (void* topLevelWindow);

    // Screen areas of the mapped top-level windows, e.g. to find a pop-up menu that opened.
    static juce::Array<juce::Rectangle<int>> topLevelWindows();

    // A left click at a screen position through the XTEST extension, as a user's mouse makes
    // it: the X server sends it to whichever window is there, the plug-in's own included.
    static void click (juce::Point<int> screenPosition);

private:
    void stopServer();

    int displayNumber = -1;
    int pid = -1;
    juce::String failureReason;
};
