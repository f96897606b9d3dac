/*
 * Checks PhaserProcessor as a plain object: the fixed answers it gives a host, its default buses,
 * which bus layouts it accepts, how a host's layout switch is kept or refused, and that the
 * factory function builds separate instances. Each test constructs its own processor, so no state
 * passes between tests. The layout test is driven by the layoutCases table, which pairs each input
 * and output channel set with whether it must be accepted.
 */
#include "support/TestSupport.h"

using juce::AudioChannelSet;

TEST (ProcessorObject, NewProcessorAnswersItsFixedQuestions)
{
    PhaserProcessor p;
    EXPECT_EQ (p.getName(), "KIV PHASER");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    // Other tests read and write a parameter under ParamIDs::bypass, yet the host is not handed
    // any parameter as the dedicated bypass one.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    // Both meter readings start at zero before any block has been processed.
    EXPECT_EQ (p.meterLevels.load (MeterLevels::input), 0.0f);
    EXPECT_EQ (p.meterLevels.load (MeterLevels::output), 0.0f);
}

TEST (ProcessorObject, DefaultLayoutIsOneStereoBusEachWay)
{
    PhaserProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);

    const auto* in = p.getBus (true, 0);
    const auto* out = p.getBus (false, 0);
    EXPECT_EQ (in->getName(), "Input");
    EXPECT_EQ (out->getName(), "Output");
    EXPECT_EQ (in->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (out->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_TRUE (in->isEnabled());
    EXPECT_TRUE (out->isEnabled());
    // The single bus on each side is fixed: a bus can be neither added nor removed.
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

namespace
{
    struct LayoutCase
    {
        const char* name;
        std::optional<AudioChannelSet> input, output;   // nullopt: the layout has no such bus
        bool accepted;
    };

    // Holds two channels that are not left and right, so any check on the channel count alone
    // would accept it; the table expects it refused.
    AudioChannelSet twoChannelsOtherThanStereo()
    {
        AudioChannelSet set;
        set.addChannel (AudioChannelSet::centre);
        set.addChannel (AudioChannelSet::LFE);
        return set;
    }

    // Only the first two rows are accepted: input and output must be the same set, and that set
    // must be exactly mono or exactly stereo.
    const LayoutCase layoutCases[] = {
        { "stereo to stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { "mono to mono", AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { "mono to stereo", AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { "stereo to mono", AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { "disabled to stereo", AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
        { "stereo to disabled", AudioChannelSet::stereo(), AudioChannelSet::disabled(), false },
        { "disabled to disabled", AudioChannelSet::disabled(), AudioChannelSet::disabled(), false },
        { "left alone", AudioChannelSet::channelSetWithChannels ({ AudioChannelSet::left }),
                        AudioChannelSet::channelSetWithChannels ({ AudioChannelSet::left }), false },
        { "two channels, not left and right", twoChannelsOtherThanStereo(), twoChannelsOtherThanStereo(), false },
        { "LCR", AudioChannelSet::createLCR(), AudioChannelSet::createLCR(), false },
        { "5.1", AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { "no input bus", std::nullopt, AudioChannelSet::stereo(), false },
        { "no output bus", AudioChannelSet::stereo(), std::nullopt, false },
    };
}

TEST (ProcessorObject, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    const PhaserProcessor p;

    for (const auto& c : layoutCases)
    {
        // Starts with no buses and adds one only where the case has a set, so a nullopt leaves
        // that side with zero buses.
        juce::AudioProcessor::BusesLayout layout;
        if (c.input)
            layout.inputBuses.add (*c.input);
        if (c.output)
            layout.outputBuses.add (*c.output);

        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (ProcessorObject, HostCanSwitchToMonoButNotToMixedLayouts)
{
    PhaserProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (AudioChannelSet::mono());
    mono.outputBuses.add (AudioChannelSet::mono());
    // Asserted, because the checks below rely on the processor now being mono.
    ASSERT_TRUE (p.setBusesLayout (mono));
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);

    juce::AudioProcessor::BusesLayout mixed;
    mixed.inputBuses.add (AudioChannelSet::mono());
    mixed.outputBuses.add (AudioChannelSet::stereo());
    // Refusing the mixed layout leaves the mono layout applied just before, so the output still
    // has one channel.
    EXPECT_FALSE (p.setBusesLayout (mixed));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorObject, FactoryFunctionBuildsIndependentProcessors)
{
    // The factory returns a raw pointer, which the unique_ptr takes over and deletes at the end of
    // the test.
    std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
    std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());
    auto* a = dynamic_cast<PhaserProcessor*> (first.get());
    auto* b = dynamic_cast<PhaserProcessor*> (second.get());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // Depth changes on the first instance only; the second still reports its default of 70, so the
    // two share no parameter state.
    kiv::test::set (*a, ParamIDs::depth, 12.0f);
    EXPECT_EQ (kiv::test::value (*b, ParamIDs::depth), 70.0f);
    EXPECT_NE (&a->meterLevels, &b->meterLevels);
}
