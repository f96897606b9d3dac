/*
 * Tests the factory preset table and the program interface built on it. expectedPresets mirrors
 * the table row by row, and presetParameterOrder lists the IDs in the order each preset stores its
 * values, so valuesOf lines the k-th expected number up with the k-th ID. The tests cover the
 * table's contents and ranges, its single shared instance, program names and count, how selecting
 * a program writes parameters and notifies the host, and indexes outside the table.
 */
#include "support/TestSupport.h"

#include <climits>

using kiv::test::value;

namespace
{
    struct PresetRow
    {
        const char* name;
        float rate, depth, feedback, stages, mix;
    };

    const PresetRow expectedPresets[] = {
        { "Classic", 0.4f, 70.0f, 40.0f, 4.0f, 50.0f },
        { "Deep",    0.3f, 90.0f, 60.0f, 6.0f, 55.0f },
        { "Fast",    2.0f, 60.0f, 30.0f, 4.0f, 45.0f },
        { "Vintage", 0.5f, 80.0f, 50.0f, 8.0f, 50.0f },
        { "Subtle",  0.6f, 40.0f, 20.0f, 2.0f, 35.0f },
    };

    // The same order as the PresetRow fields returned by valuesOf, so position k names the
    // parameter of expected[k].
    const char* const presetParameterOrder[] = { ParamIDs::rate, ParamIDs::depth, ParamIDs::feedback, ParamIDs::stages, ParamIDs::mix };

    std::array<float, 5> valuesOf (const PresetRow& row)
    {
        return { row.rate, row.depth, row.feedback, row.stages, row.mix };
    }

}

TEST (FactoryPresets, TableHoldsFivePresetsSettingTheSameFiveParametersInOrder)
{
    const auto& presets = getFactoryPresets();
    // Asserted so that indexing expectedPresets by i stays within the array.
    ASSERT_EQ (presets.size(), std::size (expectedPresets));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (expectedPresets[i].name);
        EXPECT_EQ (presets[i].name, expectedPresets[i].name);
        // Asserted because the inner loop reads five entries from values.
        ASSERT_EQ (presets[i].values.size(), 5u);

        const auto expected = valuesOf (expectedPresets[i]);
        for (size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ (presets[i].values[k].paramID, presetParameterOrder[k]);
            EXPECT_EQ (presets[i].values[k].value, expected[k]) << presetParameterOrder[k];
        }
    }
}

TEST (FactoryPresets, EveryValueLiesInsideItsRangeAndOnItsStep)
{
    PhaserProcessor p;

    for (const auto& preset : getFactoryPresets())
        for (const auto& setting : preset.values)
        {
            const auto& range = kiv::test::param (p, setting.paramID).getNormalisableRange();
            SCOPED_TRACE ((preset.name + " " + setting.paramID).toStdString());
            EXPECT_GE (setting.value, range.start);
            EXPECT_LE (setting.value, range.end);
            // snapToLegalValue moves a value onto the nearest legal step of the range, so a preset
            // value lying between steps would move by more than the tolerance.
            EXPECT_NEAR (range.snapToLegalValue (setting.value), setting.value, 1.0e-5f);
        }
}

TEST (FactoryPresets, OneTableServesEveryCallerAndInstance)
{
    const auto* first = &getFactoryPresets();
    PhaserProcessor a, b;
    a.setCurrentProgram (1);
    b.setCurrentProgram (2);

    // The same address on every call, so all instances read a single table.
    EXPECT_EQ (&getFactoryPresets(), first);
    EXPECT_EQ (a.getProgramName (3), b.getProgramName (3));
    EXPECT_EQ (getFactoryPresets().size(), 5u);
}

TEST (Programs, CountAndNamesComeFromTheTable)
{
    PhaserProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 5);

    // Any index outside 0 to 4, including both int extremes, must give an empty name rather than
    // reading past the table.
    const struct { int index; const char* name; } cases[] = {
        { 0, "Classic" }, { 1, "Deep" }, { 2, "Fast" }, { 3, "Vintage" }, { 4, "Subtle" },
        { 5, "" }, { -1, "" }, { INT_MAX, "" }, { INT_MIN, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.getProgramName (c.index), c.name) << c.index;

    // Renaming is ignored: the names always come from the table.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Classic");
}

TEST (Programs, FreshProcessorReportsClassicButKeepsTheLayoutDefaults)
{
    PhaserProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), "Classic");
    // Rate is 0.5 here, not Classic's 0.4, so construction reports program 0 without applying
    // Classic's values.
    EXPECT_EQ (value (p, ParamIDs::rate), 0.5f);
    EXPECT_EQ (value (p, ParamIDs::bypass), 0.0f);
}

TEST (Programs, SelectingAProgramAppliesItsValuesAndLeavesBypassAlone)
{
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE (expectedPresets[index].name);
        PhaserProcessor p;
        // Unusual values first, so each preset value can only match if the program really wrote
        // it.
        kiv::test::setUnusualValues (p);

        p.setCurrentProgram (index);

        EXPECT_EQ (p.getCurrentProgram(), index);
        const auto expected = valuesOf (expectedPresets[index]);
        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR (value (p, presetParameterOrder[k]), expected[k], 1.0e-4f) << presetParameterOrder[k];

        // Presets list no bypass value, so the bypass left on by setUnusualValues survives the
        // change.
        EXPECT_EQ (value (p, ParamIDs::bypass), 1.0f);
        // The raw atomic value is updated as well, not only the parameter object.
        EXPECT_NEAR (p.apvts.getRawParameterValue (ParamIDs::rate)->load(), expected[0], 1.0e-4f);
    }
}

TEST (Programs, SelectingTheCurrentProgramAgainBringsTurnedKnobsBack)
{
    PhaserProcessor p;
    p.setCurrentProgram (2);
    kiv::test::setUnusualValues (p);
    ASSERT_EQ (p.getCurrentProgram(), 2);

    // Selecting the index already current is not skipped: it writes the preset's values again.
    p.setCurrentProgram (2);

    const auto expected = valuesOf (expectedPresets[2]);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (value (p, presetParameterOrder[k]), expected[k], 1.0e-4f) << presetParameterOrder[k];
}

TEST (Programs, IndexOutsideTheTableChangesNothing)
{
    // Covers one and two past the end, minus one and both int extremes.
    for (const auto index : { -1, 5, 6, INT_MIN, INT_MAX })
    {
        SCOPED_TRACE (index);
        PhaserProcessor p;
        p.setCurrentProgram (3);
        kiv::test::setUnusualValues (p);
        const auto before = kiv::test::allValues (p);
        kiv::test::ChangeRecorder recorder (p);

        p.setCurrentProgram (index);

        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_EQ (kiv::test::allValues (p), before);
        // A refused index also sends the host no notifications.
        EXPECT_TRUE (recorder.changes.empty());
    }
}

// The host learns of a program change only through these notifications.
TEST (Programs, ChangeNotifiesTheFiveParametersInOrderWithoutAGesture)
{
    // "Classic" from a fresh processor differs from the defaults in rate only: the values
    // that do not change are announced all the same.
    for (const auto index : { 1, 0, 4 })
    {
        SCOPED_TRACE (expectedPresets[index].name);
        PhaserProcessor p;
        kiv::test::ChangeRecorder recorder (p);

        p.setCurrentProgram (index);

        // Exactly five notifications, one per preset value; bypass is not among them.
        ASSERT_EQ (recorder.changes.size(), 5u);
        const auto expected = valuesOf (expectedPresets[index]);
        for (size_t k = 0; k < 5; ++k)
        {
            auto& prm = kiv::test::param (p, presetParameterOrder[k]);
            const auto& change = recorder.changes[k];
            EXPECT_EQ (change.index, prm.getParameterIndex()) << k;
            // Compared in the normalised 0 to 1 form that the host is sent.
            EXPECT_FLOAT_EQ (change.normalised, prm.convertTo0to1 (expected[k])) << k;
            EXPECT_EQ (change.program, index) << "the new program is reported while its values arrive";
        }
        // The values arrive without a begin or end gesture around them.
        EXPECT_EQ (recorder.gestures, 0);
    }
}
