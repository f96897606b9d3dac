// How the virtual display reads Xvfb's report of its display number. Under load the digits
// and the newline arrive in separate writes; closing the pipe between them made Xvfb exit and
// left the editor tests running JUCE without an X server.
#include "host/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

namespace
{
    struct Write
    {
        const char* text;
        int delayMs;   // before this write
    };

    // A pipe with a writer thread playing Xvfb's part; records what each write returned.
    class FakeServer
    {
    public:
        FakeServer (std::vector<Write> writesToMake, bool closeAfterwards)
        {
            if (pipe (fds) != 0)
                throw std::runtime_error ("pipe");

            results.resize (writesToMake.size());
            writer = std::thread ([this, writesToMake, closeAfterwards]
            {
                for (size_t i = 0; i < writesToMake.size(); ++i)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (writesToMake[i].delayMs));
                    results[i] = write (fds[1], writesToMake[i].text, std::strlen (writesToMake[i].text));
                }

                if (closeAfterwards)
                    closeWriteEnd();
            });
        }

        ~FakeServer() { finish(); }

        int readEnd() const noexcept { return fds[0]; }

        // Closes the read end, as the display does once it has the number, then lets the
        // writer finish.
        std::vector<ssize_t> finish()
        {
            if (fds[0] >= 0)
                close (std::exchange (fds[0], -1));

            if (writer.joinable())
                writer.join();

            closeWriteEnd();
            return results;
        }

    private:
        void closeWriteEnd()
        {
            if (fds[1] >= 0)
                close (std::exchange (fds[1], -1));
        }

        int fds[2] = { -1, -1 };
        std::vector<ssize_t> results;
        std::thread writer;
    };
}

TEST (VirtualDisplay, ReadsTheDisplayNumberLineAndOnlyFailsCleanly)
{
    // A write to a closed pipe must show up as a failed write, not end the test program.
    const auto previousHandler = std::signal (SIGPIPE, SIG_IGN);

    const struct
    {
        const char* name;
        std::vector<Write> writes;
        bool closeAfterwards;
        int timeoutMs;
        int expected;
        const char* failureMentions;
    } cases[] = {
        { "digits and newline at once", { { "7\n", 0 } }, false, 5000, 7, "" },
        { "digits, then the newline 200 ms later", { { "12", 0 }, { "\n", 200 } }, false, 5000, 12, "" },
        { "Xvfb exits before the newline", { { "12", 0 } }, true, 5000, -1, "exited" },
        { "Xvfb exits without a word", {}, true, 5000, -1, "exited" },
        { "Xvfb says nothing in time", { { "3", 0 } }, false, 200, -1, "within 200 ms" },
        { "not a number", { { "x1\n", 0 } }, false, 5000, -1, "\"x1\"" },
        { "an empty line", { { "\n", 0 } }, false, 5000, -1, "\"\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeServer server (c.writes, c.closeAfterwards);
        juce::String failure;

        const auto number = VirtualDisplay::readDisplayNumber (server.readEnd(), c.timeoutMs, failure);
        const auto writeResults = server.finish();

        EXPECT_EQ (number, c.expected);
        EXPECT_TRUE (failure.contains (c.failureMentions)) << failure;

        // Xvfb exits when one of its writes fails: on success every write got through.
        if (c.expected >= 0)
        {
            for (size_t i = 0; i < writeResults.size(); ++i)
                EXPECT_EQ (writeResults[i], (ssize_t) std::strlen (c.writes[i].text)) << "write " << i;
        }
    }

    std::signal (SIGPIPE, previousHandler);
}
