/*
 * Checks what a VST3 host sees of the built plug-in: the identity its scan reports, the parameters
 * a loaded instance lists, and the texts it shows for their values. Expected strings are compared
 * exactly, so any change to names, units or rounding in the plug-in shows up here.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

TEST (HostDescription, ScanReportsTheIdentityOfThePlugIn)
{
    // Everything below needs the built bundle on disk; the message names the path that was looked
    // for.
    ASSERT_TRUE (HostedPlugin::bundle().isDirectory()) << HostedPlugin::bundle().getFullPathName();
    const auto& d = HostedPlugin::description();

    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "KIV PHASER");
    EXPECT_EQ (d.manufacturerName, "KIV Audio");
    EXPECT_EQ (d.version, "0.1.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostDescription, InstanceListsOwnParametersThenTheBindingsOwn)
{
    HostedPlugin host;
    auto& plugin = host.plugin();
    EXPECT_EQ (plugin.getName(), "KIV PHASER");
    EXPECT_FALSE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_EQ (plugin.getTailLengthSeconds(), 0.0);

    // Six parameters come from the plug-in itself; the two after them come from the binding, which
    // is why "Bypass" appears twice.
    const char* const expectedNames[] = { "Rate", "Depth", "Feedback", "Stages", "Mix", "Bypass", "Bypass", "Program" };
    const auto& params = plugin.getParameters();
    ASSERT_EQ (params.size(), 8);
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (128), expectedNames[i]) << i;

    // The binding's host bypass is the instance's bypass parameter, not the plug-in's own.
    EXPECT_EQ (plugin.getBypassParameter(), params[6]);
}

TEST (HostDescription, HostShowsThePlugInsValueTexts)
{
    HostedPlugin host;
    const struct { const char* name; float normalised; const char* text; } cases[] = {
        { "Rate", -1.0f, "0.50 Hz" },
        { "Depth", -1.0f, "70%" },
        { "Feedback", -1.0f, "40%" },
        { "Stages", -1.0f, "4" },
        { "Mix", -1.0f, "50%" },
        { "Rate", 0.5f, "1.46 Hz" },
        { "Rate", 1.0f, "8.00 Hz" },
        { "Stages", 0.0f, "2" },
        { "Stages", 1.0f, "8" },
        { "Feedback", 1.0f, "90%" },
    };

    for (const auto& c : cases)
    {
        auto* prm = host.findParameter (c.name);
        ASSERT_NE (prm, nullptr) << c.name;
        // A negative normalised value in a case means the text at the parameter's current default
        // position.
        const auto normalised = c.normalised < 0.0f ? prm->getValue() : c.normalised;
        EXPECT_EQ (prm->getText (normalised, 128), c.text) << c.name;
    }

    auto* ownBypass = host.findParameter ("Bypass");
    ASSERT_NE (ownBypass, nullptr);
    EXPECT_EQ (ownBypass->getText (0.0f, 128), "Off");
    EXPECT_EQ (ownBypass->getText (1.0f, 128), "On");
}
