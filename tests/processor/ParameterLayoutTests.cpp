/*
 * Checks the phaser's six parameters as a host sees them: order, IDs, names, flags, normalised
 * defaults and value texts, how 0..1 positions map through each range's skew and step, and how
 * typed text turns back into values. The tables hold strings and normalised numbers worked out
 * from each range, so any change to a range, skew, step or text function shows up here.
 */
#include "support/TestSupport.h"

using kiv::test::param;

namespace
{
    // One expected parameter per row, in host order; normalisedDefault is the default placed on
    // its range's 0..1 scale, and the texts are shown at the default and at positions 0 and 1.
    struct ParamRow
    {
        const char* id;
        const char* name;
        const char* defaultText;
        const char* startText;
        const char* endText;
        float normalisedDefault;
    };

    // Rate's default goes through the skew: (0.5 - 0.05) / 7.95 is about 0.057, and raised to 0.4
    // it gives about 0.317. Linear ranges are a plain fraction, e.g. stages 4 on 2..8 is (4 - 2) /
    // 6 = 1/3.
    const ParamRow paramRows[] = {
        { "rate", "Rate", "0.50 Hz", "0.05 Hz", "8.00 Hz", (float) std::pow ((0.5 - 0.05) / 7.95, 0.4) },
        { "depth", "Depth", "70%", "0%", "100%", 0.7f },
        { "feedback", "Feedback", "40%", "0%", "90%", 40.0f / 90.0f },
        { "stages", "Stages", "4", "2", "8", 1.0f / 3.0f },
        { "mix", "Mix", "50%", "0%", "100%", 0.5f },
        { "bypass", "Bypass", "Off", "Off", "On", 0.0f },
    };
}

TEST (ParameterLayout, SixParametersInHostOrderWithNamesTextsAndDefaults)
{
    PhaserProcessor p;
    const auto& params = p.getParameters();
    // ASSERT rather than EXPECT, because the loop below indexes six rows and six parameters.
    ASSERT_EQ (params.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = paramRows[i];
        SCOPED_TRACE (row.id);
        auto* prm = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (prm, nullptr);

        EXPECT_EQ (prm->paramID, row.id);
        EXPECT_EQ (prm->getVersionHint(), 1);
        EXPECT_EQ (prm->getName (128), row.name);
        EXPECT_TRUE (prm->isAutomatable());
        EXPECT_FALSE (prm->isMetaParameter());
        EXPECT_FALSE (prm->isOrientationInverted());
        EXPECT_EQ (prm->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (prm->getLabel(), "");

        EXPECT_NEAR (prm->getDefaultValue(), row.normalisedDefault, 1e-6);
        EXPECT_NEAR (prm->getValue(), row.normalisedDefault, 1e-6);
        EXPECT_EQ (prm->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (prm->getText (0.0f, 128), row.startText);
        EXPECT_EQ (prm->getText (1.0f, 128), row.endText);
    }

    EXPECT_NEAR (kiv::test::value (p, "rate"), 0.5f, 1e-6);
    EXPECT_EQ (kiv::test::value (p, "stages"), 4.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("stages")->load(), 4.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("bypass")->load(), 0.0f);
}

TEST (ParameterLayout, FloatParametersAreContinuousToTheHostAndBypassHasTwoStates)
{
    PhaserProcessor p;
    // Stages snaps to whole numbers yet reports the default step count, so hosts see it as
    // continuous; only bypass reports two steps.
    for (const auto* id : { "rate", "depth", "feedback", "stages", "mix" })
        EXPECT_EQ (param (p, id).getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << id;
    EXPECT_EQ (param (p, "bypass").getNumSteps(), 2);
    EXPECT_TRUE (param (p, "bypass").isBoolean());
}

TEST (ParameterLayout, PositionsMapThroughTheSkewAndSnapToTheStep)
{
    PhaserProcessor p;
    auto& rate = param (p, "rate");
    auto& stages = param (p, "stages");
    auto& depth = param (p, "depth");

    // Rate positions expand as 0.05 + 7.95 * position^2.5, e.g. 0.5 gives 0.05 + 7.95 * 0.177 =
    // 1.46 Hz. Stages maps to 2 + 6 * position and rounds: 0.58 gives 5.48, so 5, and 0.59 gives
    // 5.54, so 6.
    const struct { juce::RangedAudioParameter* prm; float position; float value; const char* text; } cases[] = {
        { &rate, 0.25f, 0.30f, "0.30 Hz" },
        { &rate, 0.5f, 1.46f, "1.46 Hz" },
        { &rate, 0.75f, 3.92f, "3.92 Hz" },
        { &stages, 0.5f, 5.0f, "5" },
        { &stages, 0.58f, 5.0f, "5" },
        { &stages, 0.59f, 6.0f, "6" },
        { &depth, depth.convertTo0to1 (69.9f), 69.9f, "69%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The depth case expects 69% for 69.9, so the text drops the fraction instead of rounding.
        EXPECT_NEAR (c.prm->convertFrom0to1 (c.position), c.value, 1e-4);
        EXPECT_EQ (c.prm->getText (c.position, 128), c.text);
    }
}

TEST (ParameterLayout, ValueTextsIgnoreTheMaximumLength)
{
    // The second argument is the maximum length; even 0 or 1 leaves the text whole.
    EXPECT_EQ (percentToText (100.0f, 2), "100%");
    EXPECT_EQ (rateToText (0.5f, 1), "0.50 Hz");
    EXPECT_EQ (stagesToText (8.0f, 0), "8");
    EXPECT_EQ (percentToText (69.9f, 0), "69%");
    EXPECT_EQ (rateToText (8.0f, 0), "8.00 Hz");
}

TEST (ParameterLayout, TextEntryReadsALeadingNumberThenSnapsAndClamps)
{
    PhaserProcessor p;

    // Text to value as a host's text entry does it (the parameter's getValueForText).
    const struct { const char* id; const char* text; float expected; } cases[] = {
        { "stages", "4.5", 5.0f },
        { "stages", "4.49", 4.0f },
        { "depth", "70", 70.0f },
        { "depth", "70%", 70.0f },
        { "depth", "70 %", 70.0f },
        { "depth", "  42.5", 42.5f },
        { "rate", "1000", 8.0f },
        { "rate", "9 Hz", 8.0f },
        { "rate", "0.5 Hz", 0.5f },
        { "rate", "fast", 0.05f },
        { "depth", "deep", 0.0f },
        { "feedback", "-20", 0.0f },
        { "stages", "many", 2.0f },
        { "mix", "", 0.0f },
        { "bypass", "on", 1.0f },
        { "bypass", "YES", 1.0f },
        { "bypass", "True", 1.0f },
        { "bypass", "off", 0.0f },
        { "bypass", "No", 0.0f },
        { "bypass", "FALSE", 0.0f },
        { "bypass", "2", 1.0f },
        { "bypass", "0", 0.0f },
        { "bypass", "maybe", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& prm = param (p, c.id);
        // A leading number is read and the rest ignored, then snapped and clamped: 4.5 stages
        // gives 5, 4.49 gives 4, 9 Hz gives 8. Text without a number reads as 0 and clamps to the
        // range start. Bypass takes on, yes and true in any case, and any nonzero number, as on.
        EXPECT_NEAR (prm.convertFrom0to1 (prm.getValueForText (c.text)), c.expected, 1e-5)
            << c.id << " <- \"" << c.text << "\"";
    }
}
