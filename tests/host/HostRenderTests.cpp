// Audio rendered through the built bundle, as a DAW drives it through the VST3 binding, equals
// the reference model sample for sample: at the defaults, at settings the host sets, with
// blocks of changing size, and around the binding's host bypass.
#include "host/HostedPlugin.h"
#include "support/AudioCompare.h"
#include "support/Noise.h"
#include "support/ReferencePhaser.h"

#include <gtest/gtest.h>

using kiv::test::identical;
using kiv::test::noise;
using kiv::test::PhaserSettings;
using kiv::test::ReferencePhaser;

namespace
{
    // The plug-in's own parameter values, exactly as it holds them: its parameter tree is the
    // first thing in the component state that the host saves.
    PhaserSettings pluginSettings (HostedPlugin& host)
    {
        const auto saved = host.saveState();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            throw std::runtime_error ("no component state");

        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        const auto tree = juce::ValueTree::readFromData (component.getData(), component.getSize());

        const auto value = [&tree] (const char* id) {
            const auto child = tree.getChildWithProperty ("id", id);
            if (! child.isValid())
                throw std::runtime_error (std::string ("no value for ") + id);
            return (float) child.getProperty ("value");
        };

        return { value ("rate"), value ("depth"), value ("feedback"), value ("stages"), value ("mix") };
    }

    // Runs [start, start + length) through the hosted plug-in in place, one host call.
    void hostBlock (HostedPlugin& host, juce::AudioBuffer<float>& buffer, int start, int length)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, length);
        host.process (block);
    }

    struct HostedCase
    {
        const char* name;
        double sampleRate;
        // Normalised values the host sets before the first block (negative: leave the default).
        float rate, depth, feedback, stages, mix;
        PhaserSettings expectedApproximately;
        std::vector<int> blockSizes;   // used in turn
    };

    const HostedCase hostedCases[] = {
        { "defaults", 48000.0, -1, -1, -1, -1, -1, {}, { 512 } },
        { "everything up, quarter wet, changing blocks", 44100.0, 1.0f, 1.0f, 1.0f, 1.0f, 0.25f,
          { 8.0f, 100.0f, 90.0f, 8.0f, 25.0f }, { 512, 37, 1, 256, 500 } },
        { "slowest, two stages, all wet", 96000.0, 0.0f, 0.3f, 0.0f, 0.0f, 1.0f,
          { 0.05f, 30.0f, 0.0f, 2.0f, 100.0f }, { 480 } },
        { "five stages at 22050 Hz", 22050.0, 0.5f, 0.9f, 0.6f, 0.5f, 0.5f,
          { 1.46f, 90.0f, 54.0f, 5.0f, 50.0f }, { 128, 512 } },
    };

    void setNormalised (HostedPlugin& host, const char* name, float normalised)
    {
        if (normalised < 0.0f)
            return;

        auto* param = host.findParameter (name);
        if (param == nullptr)
            throw std::runtime_error (std::string ("no host parameter ") + name);

        param->setValueNotifyingHost (normalised);
    }
}

TEST (HostRender, BundleRendersWhatTheReferenceModelRenders)
{
    for (const auto& c : hostedCases)
    {
        SCOPED_TRACE (c.name);
        HostedPlugin host (c.sampleRate, 512);
        setNormalised (host, "Rate", c.rate);
        setNormalised (host, "Depth", c.depth);
        setNormalised (host, "Feedback", c.feedback);
        setNormalised (host, "Stages", c.stages);
        setNormalised (host, "Mix", c.mix);

        const auto length = (int) (3.0 * c.sampleRate);
        auto rendered = noise (2, length, 0.5f, 5);
        auto expected = rendered;

        std::vector<std::pair<int, int>> blocks;
        for (int start = 0, i = 0; start < length; ++i)
        {
            const auto n = std::min (c.blockSizes[(size_t) i % c.blockSizes.size()], length - start);
            blocks.emplace_back (start, n);
            start += n;
        }

        for (const auto& [start, n] : blocks)
            hostBlock (host, rendered, start, n);

        const auto settings = pluginSettings (host);
        EXPECT_NEAR (settings.rate, c.expectedApproximately.rate, 0.006f);
        EXPECT_NEAR (settings.depth, c.expectedApproximately.depth, 0.06f);
        EXPECT_NEAR (settings.feedback, c.expectedApproximately.feedback, 0.06f);
        EXPECT_EQ (settings.stages, c.expectedApproximately.stages);
        EXPECT_NEAR (settings.mix, c.expectedApproximately.mix, 0.06f);

        ReferencePhaser model;
        model.prepare (c.sampleRate);
        for (const auto& [start, n] : blocks)
            model.process (expected.getWritePointer (0, start), expected.getWritePointer (1, start), n, settings);

        EXPECT_TRUE (identical (rendered, expected));
    }
}

// While the binding's host bypass is on, processBlock is not called at all: the audio passes
// and the phaser resumes afterwards as if those blocks had never come.
TEST (HostRender, HostBypassPassesAudioAndThePhaserResumesWhereItStood)
{
    constexpr int blockSize = 500, blocks = 12;
    HostedPlugin host (48000.0, 512);
    setNormalised (host, "Rate", 1.0f);
    setNormalised (host, "Depth", 1.0f);
    setNormalised (host, "Feedback", 0.8f);

    auto* hostBypass = host.plugin().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);

    const auto input = noise (2, blocks * blockSize, 0.5f, 7);
    auto rendered = input;
    const auto bypassed = [] (int block) { return block >= 4 && block < 7; };

    for (int block = 0; block < blocks; ++block)
    {
        hostBypass->setValueNotifyingHost (bypassed (block) ? 1.0f : 0.0f);
        hostBlock (host, rendered, block * blockSize, blockSize);
    }

    ReferencePhaser model;
    model.prepare (48000.0);
    const auto settings = pluginSettings (host);
    auto expected = input;
    for (int block = 0; block < blocks; ++block)
        if (! bypassed (block))
            model.process (expected.getWritePointer (0, block * blockSize), expected.getWritePointer (1, block * blockSize),
                           blockSize, settings);

    EXPECT_TRUE (identical (rendered, expected));
}
