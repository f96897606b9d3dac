#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    const char* const ownParameterNames[] = { "Rate", "Depth", "Feedback", "Stages", "Mix", "Bypass" };

    struct ProgramRow
    {
        const char* name;
        const char* texts[5];   // Rate, Depth, Feedback, Stages, Mix as the host shows them
    };

    const ProgramRow programs[] = {
        { "Classic", { "0.40 Hz", "70%", "40%", "4", "50%" } },
        { "Deep",    { "0.30 Hz", "90%", "60%", "6", "55%" } },
        { "Fast",    { "2.00 Hz", "60%", "30%", "4", "45%" } },
        { "Vintage", { "0.50 Hz", "80%", "50%", "8", "50%" } },
        { "Subtle",  { "0.60 Hz", "40%", "20%", "2", "35%" } },
    };

    // Values the plug-in changes by itself (a program change) reach the host's copies of its
    // parameters only as output changes of a process call, which JUCE's host applies later on
    // its message thread. These tests run no message loop: a state round trip on the same
    // instance makes the host read them all again.
    void rereadParameters (HostedPlugin& host)
    {
        host.restoreState (host.saveState());
    }
}

TEST (HostPrograms, HostListsTheFactoryPresetsAndTheProgramParameter)
{
    HostedPlugin host;
    auto& plugin = host.plugin();

    ASSERT_EQ (plugin.getNumPrograms(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (plugin.getProgramName (i), programs[i].name) << i;

    auto* program = host.findParameter ("Program");
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getNumSteps(), 5);
    EXPECT_EQ (program->getValue(), 0.0f);
    EXPECT_EQ (plugin.getCurrentProgram(), 0);

    // A new instance reports "Classic" but keeps the default rate.
    EXPECT_EQ (host.parameterText ("Rate"), "0.50 Hz");
}

TEST (HostPrograms, SelectingAProgramChangesTheFiveParametersTheHostReads)
{
    enum class Route { setCurrentProgram, programParameter };

    const struct { int index; Route route; } cases[] = {
        { 2, Route::setCurrentProgram },
        { 4, Route::setCurrentProgram },
        { 1, Route::programParameter },
        { 3, Route::programParameter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (programs[c.index].name);
        HostedPlugin host;
        auto& plugin = host.plugin();
        auto* ownBypass = host.findParameter ("Bypass");
        ASSERT_NE (ownBypass, nullptr);
        ownBypass->setValueNotifyingHost (1.0f);
        host.processSilence();

        if (c.route == Route::setCurrentProgram)
            plugin.setCurrentProgram (c.index);
        else
            host.findParameter ("Program")->setValueNotifyingHost ((float) c.index / 4.0f);

        host.processSilence();
        const auto state = host.saveState();
        rereadParameters (host);

        EXPECT_EQ (plugin.getCurrentProgram(), c.index);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (host.parameterText (ownParameterNames[k]), juce::String (programs[c.index].texts[k])) << ownParameterNames[k];
        EXPECT_EQ (host.parameterText ("Bypass"), "On") << "programs leave the own bypass alone";

        // The state the host saves holds the program's values too.
        HostedPlugin reloaded;
        reloaded.restoreState (state);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (reloaded.parameterText (ownParameterNames[k]), juce::String (programs[c.index].texts[k])) << ownParameterNames[k];
    }
}

TEST (HostState, SavedStateRestoresAllValuesAndTheHostBypassIntoAFreshInstance)
{
    HostedPlugin source;
    const struct { const char* name; float normalised; } settings[] = {
        { "Rate", 0.75f }, { "Depth", 0.123f }, { "Feedback", 0.9f }, { "Stages", 1.0f }, { "Mix", 0.333f }, { "Bypass", 0.0f },
    };
    for (const auto& s : settings)
        source.findParameter (s.name)->setValueNotifyingHost (s.normalised);
    source.plugin().getBypassParameter()->setValueNotifyingHost (1.0f);
    source.processSilence();

    std::map<juce::String, juce::String> expected;
    for (auto* name : ownParameterNames)
        expected[name] = source.parameterText (name);
    ASSERT_EQ (expected["Stages"], "8");
    ASSERT_EQ (expected["Feedback"], "81%");

    const auto state = source.saveState();

    HostedPlugin restored;
    restored.restoreState (state);

    for (auto* name : ownParameterNames)
        EXPECT_EQ (restored.parameterText (name), expected[name]) << name;

    auto* hostBypass = restored.plugin().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (hostBypass->getValue(), 1.0f);

    // With the host bypass on, the binding passes the audio through untouched, although the
    // plug-in's own bypass is off and would otherwise let the phaser change it.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> input (buffer);

    restored.process (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
}
