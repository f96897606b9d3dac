/*
 * Starts an Xvfb child process, learns the display number it picked through a pipe, and exports
 * DISPLAY only after a test connection to that number opens. Any failure along the way stops and
 * reaps the child and leaves a reason. The static helpers each open a short-lived connection of
 * their own to whatever DISPLAY names. When that connection does not open, they return an empty
 * result or do nothing.
 */
#include "host/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // A loaded machine can take a while to start Xvfb; a server that never answers must still
    // end the run with a message rather than hang it.
    constexpr int startTimeoutMs = 30000;
}

VirtualDisplay::VirtualDisplay()
{
    // Xvfb writes the display number it picked to the pipe given by -displayfd, once it
    // accepts clients.
    int fds[2];
    if (pipe (fds) != 0)
    {
        failureReason = "cannot make a pipe for Xvfb";
        return;
    }

    // If the exec fails, the child ends with _exit, which skips the parent's atexit handlers; the
    // parent then reads end-of-file and reports that Xvfb exited early.
    pid = fork();
    if (pid == 0)
    {
        close (fds[0]);
        const auto fd = std::to_string (fds[1]);
        // With -displayfd and no display argument, Xvfb picks a free number; -noreset keeps it
        // from resetting each time its last client disconnects, such as the check below.
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                "-nolisten", "tcp", "-noreset", (char*) nullptr);
        _exit (127);
    }

    // The parent drops its write end at once, before the fork result is checked, so that if Xvfb
    // dies the read sees end-of-file instead of waiting out the timeout.
    close (fds[1]);

    if (pid < 0)
    {
        close (fds[0]);
        failureReason = "cannot fork to start Xvfb";
        return;
    }

    const auto number = readDisplayNumber (fds[0], startTimeoutMs, failureReason);
    close (fds[0]);

    if (number < 0)
    {
        stopServer();
        return;
    }

    // JUCE carries on without an X server, on stubs, until something dereferences the
    // missing display: only a display that opens counts as started.
    const auto displayName = ":" + juce::String (number);

    if (auto* display = XOpenDisplay (displayName.toRawUTF8()))
    {
        XCloseDisplay (display);
    }
    else
    {
        failureReason = "Xvfb reported display " + displayName + ", which cannot be opened";
        stopServer();
        return;
    }

    displayNumber = number;
    // Overwrites any inherited DISPLAY, so JUCE and the helpers below reach this server; it is set
    // only on success, which keeps it in step with isRunning.
    setenv ("DISPLAY", displayName.toRawUTF8(), 1);
}

VirtualDisplay::~VirtualDisplay()
{
    stopServer();
}

void VirtualDisplay::stopServer()
{
    // pid is -1 after a failed fork or an earlier stop, so the failure path followed by the
    // destructor stops the server only once; waitpid reaps the child.
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

int VirtualDisplay::readDisplayNumber (int fd, int timeoutMs, juce::String& failure)
{
    using Clock = std::chrono::steady_clock;
    constexpr size_t maxDigits = 9;
    // One deadline covers the whole line: each poll waits only for the time left, e.g. 18000 ms
    // after 12000 of the 30000 have passed.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    std::string line;

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

        if (left <= 0)
        {
            failure = "Xvfb gave no display number within " + juce::String (timeoutMs) + " ms";
            return -1;
        }

        pollfd request { fd, POLLIN, 0 };
        const auto ready = poll (&request, 1, (int) left);

        if (ready < 0 && errno != EINTR)
        {
            failure = "cannot wait for Xvfb: " + juce::String (std::strerror (errno));
            return -1;
        }

        // A timed-out (0) or interrupted poll loops back and recomputes the time left, which
        // reports the timeout once it reaches zero.
        if (ready <= 0)
            continue;

        char c = 0;
        const auto n = read (fd, &c, 1);

        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;

            failure = "cannot read from Xvfb: " + juce::String (std::strerror (errno));
            return -1;
        }

        if (n == 0)
        {
            failure = "Xvfb exited before it gave a display number";
            return -1;
        }

        if (c == '\n')
            break;

        // For example, ten digits with no newline end the loop here and are rejected below.
        line += c;

        // Longer than any display number: not one, whatever follows.
        if (line.size() > maxDigits)
            break;
    }

    // At most nine digits keeps atoi within int range (999999999). "0\n" gives display 0, while a
    // bare newline leaves the line empty and is rejected.
    const auto isNumber = ! line.empty() && line.size() <= maxDigits
                       && std::all_of (line.begin(), line.end(), [] (char d) { return d >= '0' && d <= '9'; });

    if (! isNumber)
    {
        failure = "Xvfb gave \"" + juce::String (line) + "\" for a display number";
        return -1;
    }

    return std::atoi (line.c_str());
}

namespace
{
    // Runs fn with a connection of its own to the current display, when one opens.
    template <typename Fn>
    void withDisplay (Fn&& fn)
    {
        // The connection comes from DISPLAY. When none opens, fn never runs and callers return
        // their defaults: a cleared image, an empty rectangle or array, or no click.
        if (auto* display = XOpenDisplay (nullptr))
        {
            XSync (display, False);
            fn (display);
            XCloseDisplay (display);
        }
    }

    // Calls fn (child, attributes) for each child window of a window whose attributes read.
    template <typename Fn>
    void forEachChild (Display* display, Window window, Fn&& fn)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            // A child can disappear between the query and this read; it is then skipped.
            if (XGetWindowAttributes (display, children[i], &attributes) != 0)
                fn (children[i], attributes);
        }

        if (children != nullptr)
            XFree (children);
    }

    juce::Rectangle<int> boundsOf (const XWindowAttributes& attributes)
    {
        return { attributes.x, attributes.y, attributes.width, attributes.height };
    }

    // Walks all descendants depth-first. The strict comparison keeps the first of equal areas, and
    // positions are relative to each window's parent, not the screen.
    void findLargest (Display* display, Window window, juce::Rectangle<int>& largest)
    {
        forEachChild (display, window, [&] (Window child, const XWindowAttributes& attributes)
        {
            if (attributes.width * attributes.height > largest.getWidth() * largest.getHeight())
                largest = boundsOf (attributes);

            findLargest (display, child, largest);
        });
    }
}

juce::Image VirtualDisplay::grabScreen (juce::Rectangle<int> area)
{
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    withDisplay ([&] (Display* display)
    {
        auto* ximage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        // On failure the result stays the cleared image.
        if (ximage == nullptr)
            return;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (ximage, x, y);   // 24-bit TrueColor: 0xRRGGBB
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                       (juce::uint8) ((pixel >> 8) & 0xff),
                                                       (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (ximage);
    });

    return result;
}

juce::Rectangle<int> VirtualDisplay::largestChildWindow (void* topLevelWindow)
{
    juce::Rectangle<int> largest;
    withDisplay ([&] (Display* display)
    {
        findLargest (display, (Window) (juce::pointer_sized_uint) topLevelWindow, largest);
    });
    return largest;
}

juce::Array<juce::Rectangle<int>> VirtualDisplay::topLevelWindows()
{
    juce::Array<juce::Rectangle<int>> windows;
    withDisplay ([&] (Display* display)
    {
        forEachChild (display, DefaultRootWindow (display), [&] (Window, const XWindowAttributes& attributes)
        {
            // Only direct children of the root are listed, so their bounds are screen coordinates;
            // windows that are not viewable are left out.
            if (attributes.map_state == IsViewable)
                windows.add (boundsOf (attributes));
        });
    });
    return windows;
}

void VirtualDisplay::click (juce::Point<int> screenPosition)
{
    withDisplay ([&] (Display* display)
    {
        // Screen -1 moves the pointer on the screen it is on. Each sync waits for the server, so
        // all three events arrive in order before the connection closes.
        XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
        XTestFakeButtonEvent (display, Button1, True, CurrentTime);
        XSync (display, False);
        XTestFakeButtonEvent (display, Button1, False, CurrentTime);
        XSync (display, False);
    });
}
