#include "host/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay()
{
    // Xvfb writes the display number it picked to the pipe given by -displayfd.
    int fds[2];
    if (pipe (fds) != 0)
        return;

    pid = fork();
    if (pid == 0)
    {
        close (fds[0]);
        const auto fd = std::to_string (fds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                "-nolisten", "tcp", "-noreset", (char*) nullptr);
        _exit (127);
    }

    close (fds[1]);
    char buffer[32] = {};
    const auto n = pid > 0 ? read (fds[0], buffer, sizeof (buffer) - 1) : -1;
    close (fds[0]);

    if (n > 0)
    {
        displayNumber = std::atoi (buffer);
        setenv ("DISPLAY", name().toRawUTF8(), 1);
    }
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

juce::Image VirtualDisplay::grabScreen (juce::Rectangle<int> area)
{
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return result;

    XSync (display, False);
    if (auto* ximage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (ximage, x, y);   // 24-bit TrueColor: 0xRRGGBB
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                       (juce::uint8) ((pixel >> 8) & 0xff),
                                                       (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (ximage);
    }

    XCloseDisplay (display);
    return result;
}

namespace
{
    void findLargest (Display* display, Window window, juce::Rectangle<int>& largest)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.width * attributes.height > largest.getWidth() * largest.getHeight())
                largest = { attributes.x, attributes.y, attributes.width, attributes.height };

            findLargest (display, children[i], largest);
        }

        if (children != nullptr)
            XFree (children);
    }
}

juce::Rectangle<int> VirtualDisplay::largestChildWindow (void* topLevelWindow)
{
    juce::Rectangle<int> largest;
    if (auto* display = XOpenDisplay (nullptr))
    {
        XSync (display, False);
        findLargest (display, (Window) (juce::pointer_sized_uint) topLevelWindow, largest);
        XCloseDisplay (display);
    }
    return largest;
}
