// The Windows module as a Windows host sees it, run under wine: its version resource, its
// programs, a state round trip between two instances, its audio against the Linux build's
// render of the same input, and its editor in a real window.

#include "host/HostedPlugin.h"
#include "support/ImageProbe.h"
#include "windows/ReferenceRender.h"
#include "windows/WindowsProbe.h"

#include <gtest/gtest.h>

namespace
{
    // Both builds run the same float arithmetic; only the C libraries' sin and tan may differ
    // in their last bit, which the filters carry on for a while. A wrong parameter, stage
    // count or sample rate moves the output by tenths.
    constexpr float audioTolerance = 1.0e-4f;

    void applyRenderSettings (HostedPlugin& host)
    {
        for (const auto& setting : kiv::render::settings)
        {
            auto* parameter = host.findParameter (setting.name);
            ASSERT_NE (parameter, nullptr) << setting.name;
            parameter->setValueNotifyingHost (setting.normalised);
        }
    }

    juce::AudioBuffer<float> renderThrough (HostedPlugin& host, const juce::AudioBuffer<float>& input)
    {
        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += kiv::render::blockSize)
        {
            const auto n = std::min (kiv::render::blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
            host.process (block);
        }
        return output;
    }

    struct Difference
    {
        float largest = 0.0f;
        int channel = -1, sample = -1;
    };

    Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        Difference d;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (const auto diff = std::abs (a.getSample (ch, i) - b.getSample (ch, i)); diff > d.largest)
                    d = { diff, ch, i };
        return d;
    }

    struct LinuxRender
    {
        juce::AudioBuffer<float> input, output;
        bool loaded = false;
    };

    const LinuxRender& linuxRender()
    {
        static const LinuxRender render = [] {
            LinuxRender r;
            r.loaded = kiv::render::read (juce::File (KIV_LINUX_RENDER), r.input, r.output);
            return r;
        }();
        return render;
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    int countNear (const juce::Image& image, std::initializer_list<juce::Colour> colours, int tolerance)
    {
        return kiv::test::countNear (image, image.getBounds(), colours, tolerance);
    }

    constexpr juce::Point<int> windowOrigin { 40, 40 };
}

TEST (WindowsModule, CarriesItsVersionResource)
{
    const auto module = HostedPlugin::moduleFile();
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();

    const auto strings = kiv::windows::versionStrings (module);
    EXPECT_EQ (strings["CompanyName"], "KIV Audio");
    EXPECT_EQ (strings["FileDescription"], "KIV PHASER");
    EXPECT_EQ (strings["ProductName"], "KIV PHASER");
    EXPECT_EQ (strings["FileVersion"], "0.1.0");
    EXPECT_EQ (strings["ProductVersion"], "0.1.0");
}

TEST (WindowsModule, OffersTheFactoryPresetsAsPrograms)
{
    HostedPlugin host;
    auto& plugin = host.plugin();

    const char* const names[] = { "Classic", "Deep", "Fast", "Vintage", "Subtle" };
    ASSERT_EQ (plugin.getNumPrograms(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (plugin.getProgramName (i), names[i]) << i;
    EXPECT_EQ (plugin.getCurrentProgram(), 0);

    // A program's values reach the host with the next block, as a host's own view shows them.
    const struct { int program; const char* texts[5]; } cases[] = {
        { 2, { "2.00 Hz", "60%", "30%", "4", "45%" } },
        { 3, { "0.50 Hz", "80%", "50%", "8", "50%" } },
    };
    const char* const parameters[] = { "Rate", "Depth", "Feedback", "Stages", "Mix" };

    for (const auto& c : cases)
    {
        plugin.setCurrentProgram (c.program);
        host.processSilence();
        pumpMessages (50);

        EXPECT_EQ (plugin.getCurrentProgram(), c.program);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (host.parameterText (parameters[i]), c.texts[i]) << names[c.program] << " " << parameters[i];
    }
}

TEST (WindowsModule, AudioMatchesTheLinuxBuild)
{
    const auto& reference = linuxRender();
    ASSERT_TRUE (reference.loaded) << "no Linux render at " << KIV_LINUX_RENDER;

    // The same input bits on both sides, or the comparison means nothing.
    EXPECT_EQ (compare (reference.input, kiv::render::input()).largest, 0.0f);

    HostedPlugin host (kiv::render::sampleRate, kiv::render::blockSize);
    applyRenderSettings (host);
    const auto output = renderThrough (host, reference.input);

    // The phaser really ran: its output is far from its input.
    EXPECT_GT (compare (output, reference.input).largest, 0.1f);

    const auto d = compare (output, reference.output);
    EXPECT_LE (d.largest, audioTolerance) << "channel " << d.channel << ", sample " << d.sample;

    // The figure for the build log, beside the test program.
    const auto where = d.channel < 0 ? juce::String ("bit-identical")
                                     : "at channel " + juce::String (d.channel) + ", sample " + juce::String (d.sample);
    const auto summary = "largest difference from the Linux build over " + juce::String (kiv::render::numSamples)
                       + " stereo samples: " + juce::String (d.largest, 9) + " (" + where + ")";
    std::printf ("%s\n", summary.toRawUTF8());
    juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("audio-difference.txt")
        .replaceWithText (summary + "\n");
}

TEST (WindowsModule, StateRoundTripCarriesTheSettingsToANewInstance)
{
    const auto& reference = linuxRender();
    ASSERT_TRUE (reference.loaded) << "no Linux render at " << KIV_LINUX_RENDER;

    juce::MemoryBlock state;
    juce::StringArray texts;
    {
        HostedPlugin source;
        applyRenderSettings (source);
        source.processSilence();
        state = source.saveState();
        for (const auto& setting : kiv::render::settings)
            texts.add (source.parameterText (setting.name));
    }
    ASSERT_GT (state.getSize(), 0u);

    HostedPlugin copy (kiv::render::sampleRate, kiv::render::blockSize);
    const auto defaultRate = copy.parameterText ("Rate");
    copy.restoreState (state);

    int i = 0;
    for (const auto& setting : kiv::render::settings)
        EXPECT_EQ (copy.parameterText (setting.name), texts[i++]) << setting.name;
    EXPECT_NE (copy.parameterText ("Rate"), defaultRate);

    // The restored instance processes as the one that was set up by hand.
    const auto d = compare (renderThrough (copy, reference.input), reference.output);
    EXPECT_LE (d.largest, audioTolerance) << "channel " << d.channel << ", sample " << d.sample;
}

TEST (WindowsModule, EditorOpensAt750By400AndDrawsTheTheme)
{
    HostedPlugin host;
    ASSERT_TRUE (host.plugin().hasEditor());

    auto editor = host.openEditorWindow (windowOrigin);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 750);
    EXPECT_EQ (editor->getHeight(), 400);

    pumpMessages (1500);
    const auto screen = kiv::windows::grabScreen ({ windowOrigin.x, windowOrigin.y, 750, 400 });
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("windows-editor.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (screen, out));
    }

    // Mostly the dark theme, with amber knob arcs: the plug-in drew its own window.
    const juce::Colour background { 0xff0c0c0e }, panel { 0xff141417 }, knobBody { 0xff1a1a1e },
                       track { 0xff26262b }, accent { 0xffe8b24c };
    const auto area = 750 * 400;
    EXPECT_GT (countNear (screen, { background, panel, knobBody, track }, 4), area / 2);
    EXPECT_GT (countNear (screen, { accent }, 12), 5 * 50);

    editor.reset();
    pumpMessages (100);
}

TEST (WindowsModule, EditorOpensAndClosesRepeatedlyBetweenBlocks)
{
    HostedPlugin host;

    // Each close costs about 2 s under wine (JUCE's vertical-blank thread winds down slowly
    // there), so a few rounds.
    for (int i = 0; i < 5; ++i)
    {
        auto editor = host.openEditorWindow (windowOrigin);
        ASSERT_NE (editor, nullptr) << i;
        pumpMessages (30);
        host.processSilence();
    }
    pumpMessages (100);
}
