// The plug-in's editor as a DAW shows it: the built bundle is loaded through JUCE's VST3 host,
// its editor opens in a real window on a private Xvfb display while audio runs on another
// thread, and the screen is read back through X. Writes the screenshot to editor.png beside
// this program.

#include "host/HostedPlugin.h"
#include "host/VirtualDisplay.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <thread>

namespace
{
    constexpr juce::Point<int> windowOrigin { 40, 40 };
    constexpr float inputAmplitude = 0.25f;   // -12 dBFS: below the meter's red zone

    const juce::Colour teal { 0xff37b9a8 }, accent { 0xffe8b24c }, panel { 0xff141417 }, track { 0xff26262b };

    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
    {
        return kiv::test::countNear (image, area, { colour }, tolerance);
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Height in pixels of a meter's bar for a peak level: the trough is the meter's bar area
    // (its height less the 15-pixel caption) inset by 2, and the bar spans 60 dB of it.
    float barHeight (float peak, int meterHeight)
    {
        const auto level = juce::jlimit (0.0f, 1.0f, (juce::Decibels::gainToDecibels (peak, -60.0f) + 60.0f) / 60.0f);
        return (float) (meterHeight - 15 - 4) * level;
    }

    // Top of the coloured bar in a meter's column, or -1 when the column shows no bar.
    int barTop (const juce::Image& screen, juce::Rectangle<int> meter, juce::Colour colour)
    {
        const auto x = meter.getCentreX();
        for (int y = meter.getY(); y < meter.getBottom(); ++y)
            if (kiv::test::near (screen.getPixelAt (x, y), colour, 24))
                return y;
        return -1;
    }

    // Streams a sine through the hosted plug-in on its own thread, roughly in real time, and
    // keeps the range of the output peaks it produced after a settling time.
    class AudioThread
    {
    public:
        explicit AudioThread (HostedPlugin& hostToUse) : host (hostToUse)
        {
            host.prepare();
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
        }

        float minOutputPeak() const { return minPeak; }
        float maxOutputPeak() const { return maxPeak; }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            double phase = 0.0;
            const auto increment = juce::MathConstants<double>::twoPi * 1000.0 / 48000.0;

            for (int block = 0; running; ++block)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i, phase += increment)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, inputAmplitude * (float) std::sin (phase));

                host.process (buffer);

                if (block > 50)
                {
                    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());
                    minPeak = std::min (minPeak.load(), peak);
                    maxPeak = std::max (maxPeak.load(), peak);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        HostedPlugin& host;
        std::atomic<bool> running { true };
        std::atomic<float> minPeak { 10.0f }, maxPeak { 0.0f };
        std::thread thread;
    };

}

TEST (HostedEditor, OpensAtItsFixedSizeAndShowsLevelsKnobsChooserAndToggle)
{
    HostedPlugin host;
    ASSERT_TRUE (host.plugin().hasEditor());

    AudioThread audio (host);
    auto editor = host.openEditorWindow (windowOrigin);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 750);
    EXPECT_EQ (editor->getHeight(), 400);

    pumpMessages (2500);
    const auto screen = VirtualDisplay::grabScreen ({ windowOrigin.x, windowOrigin.y, 750, 400 });
    const auto minPeak = audio.minOutputPeak(), maxPeak = audio.maxOutputPeak();

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("editor.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (screen, out));

    // The meters, where the layout puts them, with bars as high as the levels imply.
    const juce::Rectangle<int> inputMeter { 666, 90, 24, 282 }, outputMeter { 698, 90, 24, 282 };
    const auto troughBottom = inputMeter.getY() + 2 + (282 - 15 - 4);

    const auto inputTop = barTop (screen, inputMeter, teal);
    ASSERT_GE (inputTop, 0) << "no teal input bar";
    EXPECT_NEAR ((float) (troughBottom - inputTop), barHeight (inputAmplitude, 282), 2.0f);

    ASSERT_GT (maxPeak, 0.0f);
    const auto outputTop = barTop (screen, outputMeter, accent);
    ASSERT_GE (outputTop, 0) << "no amber output bar";
    EXPECT_GE ((float) (troughBottom - outputTop), barHeight (minPeak, 282) - 2.0f);
    EXPECT_LE ((float) (troughBottom - outputTop), barHeight (maxPeak, 282) + 2.0f);

    // Each knob slot (126 px from x 26, y 88, 110 x 286) shows an amber value arc and the
    // track; the chooser and the bypass toggle (off: panel coloured) sit in the header.
    for (int i = 0; i < 5; ++i)
    {
        const juce::Rectangle<int> knob { 26 + 126 * i, 88, 110, 286 };
        EXPECT_GT (countNear (screen, knob, accent), 50) << "knob " << i;
        EXPECT_GT (countNear (screen, knob, track), 50) << "knob " << i;
    }

    EXPECT_GT (countNear (screen, { 648, 30, 80, 32 }, panel), 80 * 32 / 2) << "bypass toggle";
    // The chooser's arrow is drawn at 90 % opacity over the box.
    EXPECT_GT (countNear (screen, { 518 + 100, 32, 22, 28 }, accent, 32), 4) << "chooser arrow";
}

TEST (HostedEditor, HostResizeLeavesThePlugInViewAt750By400)
{
    HostedPlugin host;
    auto editor = host.openEditorWindow (windowOrigin);
    ASSERT_NE (editor, nullptr);
    pumpMessages (300);

    editor->setSize (900, 500);
    pumpMessages (300);

    const auto view = VirtualDisplay::largestChildWindow (editor->getWindowHandle());
    EXPECT_EQ (view.getWidth(), 750);
    EXPECT_EQ (view.getHeight(), 400);
}

TEST (HostedEditor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    HostedPlugin host;
    AudioThread audio (host);

    for (int i = 0; i < 20; ++i)
    {
        auto editor = host.openEditorWindow (windowOrigin);
        ASSERT_NE (editor, nullptr);
        pumpMessages (40);
    }

    EXPECT_GT (audio.maxOutputPeak(), 0.0f);
}

namespace
{
    // A parameter's text as the instance would save it: the host's own copies do not follow
    // changes the plug-in makes by itself, so the state is read into a second instance.
    juce::String savedText (HostedPlugin& host, const juce::String& name)
    {
        HostedPlugin reader;
        reader.restoreState (host.saveState());
        return reader.parameterText (name);
    }

    // Handles messages until the condition holds, checking it at most 50 times, 100 ms apart.
    template <typename Condition>
    bool pumpUntil (Condition&& condition)
    {
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (condition())
                return true;
            pumpMessages (100);
        }
        return condition();
    }

    // Picks the middle one of the five presets, "Fast", with the mouse in the editor's chooser.
    void chooseFastInTheEditor (HostedPlugin& host)
    {
        const auto windowsBefore = VirtualDisplay::topLevelWindows();
        VirtualDisplay::click (windowOrigin + juce::Point<int> { 579, 46 });   // the chooser's centre

        juce::Rectangle<int> menu;
        const auto findMenu = [&]
        {
            menu = {};
            for (const auto& window : VirtualDisplay::topLevelWindows())
                if (! windowsBefore.contains (window))
                    menu = window;
            return ! menu.isEmpty();
        };

        // The menu's window is mapped first and placed afterwards: wait until it stays put.
        ASSERT_TRUE (pumpUntil (findMenu)) << "no pop-up menu opened";
        ASSERT_TRUE (pumpUntil ([&]
        {
            const auto seen = menu;
            pumpMessages (200);
            return findMenu() && menu == seen;
        })) << "the pop-up menu kept moving";

        VirtualDisplay::click (menu.getCentre());
        ASSERT_TRUE (pumpUntil ([&] { return savedText (host, "Mix") == "45%"; })) << "the chooser did not select \"Fast\"";
    }
}

// A program chosen in the editor reaches the host as parameter changes on the plug-in's own
// message thread, not as values the binding keeps for the next process call: a state the host
// restores afterwards (reopening the project, undo, an A/B compare) is what stays.
TEST (HostedEditor, ProgramChosenInTheEditorLeavesALaterRestoreInPlace)
{
    HostedPlugin source;
    source.findParameter ("Mix")->setValueNotifyingHost (1.0f);
    source.processSilence (1);
    const auto mixAtFull = source.saveState();

    HostedPlugin host;
    host.prepare();
    auto editor = host.openEditorWindow (windowOrigin);
    ASSERT_NE (editor, nullptr);
    pumpMessages (700);

    chooseFastInTheEditor (host);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_EQ (savedText (host, "Rate"), "2.00 Hz");

    // While its editor is open the plug-in runs its messages on the host's thread; closed, it
    // is back on a thread of its own, as when a host opens a project.
    editor.reset();
    pumpMessages (300);

    // Straight on to audio: no message is handled in between that could make the host read
    // the parameters again.
    host.restoreState (mixAtFull);
    host.processSilence (8);

    EXPECT_EQ (savedText (host, "Mix"), "100%");
    EXPECT_EQ (savedText (host, "Rate"), "0.50 Hz");
}

namespace
{
    // The plug-in's X code raises errors that are harmless here (e.g. on windows that the
    // host has already destroyed); Xlib's default handler would end the process.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // Before any other Xlib call, the display's own check included.
    XInitThreads();

    VirtualDisplay display;
    if (! display.isRunning())
    {
        std::fprintf (stderr, "cannot start Xvfb: %s\n", display.failure().toRawUTF8());
        return 1;
    }

    XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler (ignoreXError);
    return RUN_ALL_TESTS();
}
