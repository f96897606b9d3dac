// The level meter: readings become bar heights (observed in the painted image), bar colours,
// and painting at sizes too small for a bar.
#include "ui/MeterComponent.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // A trough exactly 1000 pixels high: 1000 + 4 (inset) + 15 (caption).
    constexpr int meterWidth = 24;
    // paintedLevel scans 1000 rows from y = 2, so one row is 0.001 of the scale. The tolerance of
    // 1.5e-3 used below is therefore about one and a half rows.
    constexpr int meterHeight = 1019;
    constexpr float troughHeight = 1000.0f;

    // The image is black before the meter paints, so black means untouched. The image can be
    // larger than the meter, which lets a test see drawing outside its bounds.
    juce::Image paintMeter (kiv::ui::MeterComponent& meter, int imageWidth, int imageHeight)
    {
        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        meter.paint (g);
        return image;
    }

    // How much of a pixel is bar rather than trough, from its position between the two colours.
    float barCoverage (juce::Colour pixel, juce::Colour trough, juce::Colour bar)
    {
        // Projects the pixel onto the RGB line from trough colour to bar colour, taking the dot
        // product of the two offsets over the bar offset's squared length. A trough pixel gives 0,
        // a bar pixel gives 1, and an edge row blended half-way gives 0.5. Alpha is ignored.
        const float d[] = { (float) bar.getRed() - trough.getRed(), (float) bar.getGreen() - trough.getGreen(),
                            (float) bar.getBlue() - trough.getBlue() };
        const float p[] = { (float) pixel.getRed() - trough.getRed(), (float) pixel.getGreen() - trough.getGreen(),
                            (float) pixel.getBlue() - trough.getBlue() };
        return (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }

    // The bar's height as a fraction of the trough, read from the middle column of the picture.
    float paintedLevel (kiv::ui::MeterComponent& meter, juce::Colour barColour)
    {
        const auto image = paintMeter (meter, meterWidth, meterHeight);
        float pixels = 0.0f;
        // A partly covered edge row adds its fraction, so the measured height is finer than one
        // pixel.
        for (int y = 2; y < 2 + (int) troughHeight; ++y)
            pixels += barCoverage (image.getPixelAt (meterWidth / 2, y), kiv::ui::getTheme().track, barColour);
        return pixels / troughHeight;
    }

    juce::Colour barColourNearBottom (kiv::ui::MeterComponent& meter)
    {
        // y = 1019 - 15 - 10 = 994, seven rows above the last scanned trough row (1001). Any bar
        // taller than about 0.01 of the scale covers that pixel.
        return paintMeter (meter, meterWidth, meterHeight).getPixelAt (meterWidth / 2, meterHeight - 15 - 10);
    }

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Every meter a test makes is given the address of this one MeterLevels. The test's local
    // meters are destroyed before the fixture, so the cells outlive them.
    struct MeterFixture : public ::testing::Test
    {
        MeterLevels levels;

        std::unique_ptr<kiv::ui::MeterComponent> makeMeter (int index, juce::String caption = "IN")
        {
            auto meter = std::make_unique<kiv::ui::MeterComponent> (&levels, index, std::move (caption));
            meter->setSize (meterWidth, meterHeight);
            return meter;
        }

        // Runs one timer period synchronously. A stored reading is shown only after timerCallback,
        // as the first test checks.
        void tick (kiv::ui::MeterComponent& meter, int cell, float reading)
        {
            levels.store (cell, reading);
            meter.timerCallback();
        }
    };
}

TEST_F (MeterFixture, NewMeterShowsAnEmptyTroughAndRunsItsTimer)
{
    auto meter = makeMeter (0);
    levels.store (0, 1.0f);   // not shown before a tick

    EXPECT_TRUE (meter->isTimerRunning());
    EXPECT_EQ (meter->getTimerInterval(), 33);
    EXPECT_NEAR (paintedLevel (*meter, kiv::ui::getTheme().teal), 0.0f, 1e-3f);
    EXPECT_EQ (paintMeter (*meter, meterWidth, meterHeight).getPixelAt (meterWidth / 2, 500),
               kiv::ui::getTheme().track);
}

// Readings fed one per tick, and the bar height after the last of them.
TEST_F (MeterFixture, TicksTurnReadingsIntoBarHeights)
{
    struct Row { const char* what; std::vector<float> readings; float level; };
    // 20 log10 0.5 is about -6.02 dB. The scale maps -60 dB to 0 and 0 dB to 1, so (-6.02 + 60) /
    // 60 ≈ 0.8997.
    const auto halfScale = (20.0f * std::log10 (0.5f) + 60.0f) / 60.0f;          // about 0.9
    // A falling reading moves the bar a fifth of the gap per tick. From 0.8997 towards 2/3 (0.1 is
    // -20 dB, which maps to 40/60), that gives 0.8997 - 0.233 × 0.2 ≈ 0.853. Likewise 1 then 0
    // gives 0.8, then 0.64.
    const auto afterHalf = halfScale + (2.0f / 3.0f - halfScale) * 0.2f;          // 0.1 is -20 dB
    // Readings above full scale show as 1, and readings at or below -60 dB show as 0. NaN and
    // negative readings act as silence, including as a release target. A rise is shown at once,
    // with no smoothing.
    const Row rows[] = {
        { "full scale",                 { 1.0f },                1.0f },
        { "above full scale",           { 2.0f },                1.0f },
        { "infinite",                   { infinity },                 1.0f },
        { "half scale",                 { 0.5f },                halfScale },
        { "-30 dB",                     { 0.0316228f },          0.5f },
        { "-60 dB",                     { 0.001f },              0.0f },
        { "below -60 dB",               { 0.0001f },             0.0f },
        { "silence",                    { 0.0f },                0.0f },
        { "negative",                   { -0.5f },               0.0f },
        { "not a number",               { notANumber },                 0.0f },
        { "release, one tick",          { 1.0f, 0.0f },          0.8f },
        { "release, two ticks",         { 1.0f, 0.0f, 0.0f },    0.64f },
        { "release on NaN",             { 1.0f, notANumber },           0.8f },
        { "release on negative",        { 1.0f, -1.0f },         0.8f },
        { "release towards a level",    { 0.5f, 0.1f },          afterHalf },
        { "a rise is shown at once",    { 1.0f, 0.0f, 0.5f },    halfScale },
        { "a rise from empty",          { 0.0f, 0.0316228f },    0.5f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto meter = makeMeter (0);
        for (auto reading : row.readings)
            tick (*meter, 0, reading);

        // Coverage is measured towards the colour the bar should have, red above 0.92 and
        // otherwise cell 0's teal. Measuring against the wrong colour would skew the height.
        const auto colour = row.level > 0.92f ? kiv::ui::getTheme().danger : kiv::ui::getTheme().teal;
        EXPECT_NEAR (paintedLevel (*meter, colour), row.level, 1.5e-3f);
    }
}

TEST_F (MeterFixture, EachMeterReadsItsOwnCell)
{
    auto input = makeMeter (0);
    auto output = makeMeter (1, "OUT");
    // The test takes these cells to be 0 and 1, the indices given to makeMeter. Cell 1's bar is
    // accent.
    levels.store (MeterLevels::input, 0.0316228f);   // -30 dB
    levels.store (MeterLevels::output, 0.1f);        // -20 dB
    input->timerCallback();
    output->timerCallback();

    EXPECT_NEAR (paintedLevel (*input, kiv::ui::getTheme().teal), 0.5f, 1.5e-3f);
    EXPECT_NEAR (paintedLevel (*output, kiv::ui::getTheme().accent), 2.0f / 3.0f, 1.5e-3f);
}

// The bar turns red only strictly above 0.92 of the scale; the smoothed level decides.
TEST_F (MeterFixture, BarColourChangesStrictlyAboveTheDangerLevel)
{
    // The reading whose bar lands exactly on 0.92 (-4.8 dB), found among the floats near it.
    const auto barLevel = [] (float reading) { return (juce::jmax (20.0f * std::log10 (reading), -60.0f) + 60.0f) / 60.0f; };
    // barLevel repeats the meter's mapping, including its -60 dB floor. The analytic reading,
    // about 0.575, may miss 0.92 by a float step, so the loop walks float by float towards it
    // until the level is exactly 0.92, stopping after at most 1000 steps.
    auto atThreshold = std::pow (10.0f, -4.8f / 20.0f);
    for (int step = 0; step < 1000 && barLevel (atThreshold) != 0.92f; ++step)
        atThreshold = std::nextafter (atThreshold, barLevel (atThreshold) < 0.92f ? 1.0f : 0.0f);
    ASSERT_EQ (barLevel (atThreshold), 0.92f);
    // Steps up to the first float whose level is strictly above 0.92.
    auto justAbove = atThreshold;
    while (barLevel (justAbove) <= 0.92f)
        justAbove = std::nextafter (justAbove, 1.0f);

    const auto& theme = kiv::ui::getTheme();
    struct Row { int cell; std::vector<float> readings; juce::Colour colour; };
    // Exactly 0.92 keeps each cell's normal colour. A reading of 0.3 (about -10.5 dB, level 0.83)
    // stays accent. The reading 1 followed by 0 shows teal, because the colour follows the
    // smoothed 0.8 and not the last reading.
    const Row rows[] = {
        { 0, { atThreshold },                        theme.teal },
        { 1, { atThreshold },                        theme.accent },
        { 0, { justAbove },                          theme.danger },
        { 1, { 0.6f },                               theme.danger },
        { 1, { 1.0f },                               theme.danger },
        { 0, { 1.0f, 0.0f },                         theme.teal },     // back to normal after one tick (0.8)
        { 1, { 0.3f },                               theme.accent },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.cell) + ", first reading " + juce::String (row.readings.front(), 9));
        auto meter = makeMeter (row.cell);
        for (auto reading : row.readings)
            tick (*meter, row.cell, reading);
        EXPECT_EQ (barColourNearBottom (*meter), row.colour);
    }
}

// Too small for a trough: nothing but the caption is painted, and nothing at all outside the
// meter's bounds; a tall enough meter shows its full bar (the check's positive control).
TEST_F (MeterFixture, SmallSizesPaintNoTroughOrBar)
{
    // Heights up to 19 (15 of caption plus 4 of inset) and widths up to 4 give no trough, while 24
    // x 21 and 5 x 100 do.
    struct Row { int w, h; bool troughVisible; };
    const Row rows[] = {
        { 24, 0, false }, { 24, 10, false }, { 24, 14, false }, { 24, 15, false },
        { 24, 19, false }, { 4, 100, false }, { 3, 100, false }, { 0, 100, false }, { 0, 0, false },
        { 5, 100, true }, { 24, 21, true },
    };

    const auto& theme = kiv::ui::getTheme();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.w) + "x" + juce::String (row.h));
        auto meter = makeMeter (1, "OUT");
        meter->setSize (row.w, row.h);
        tick (*meter, 1, 1.0f);

        // Paint into a larger picture so that drawing outside the bounds would show.
        const auto image = paintMeter (*meter, 40, 120);
        // The caption takes the bottom 15 rows, or the whole height when the meter is shorter. For
        // example, h = 19 gives rows 4 to 18, and h = 10 gives rows 0 to 9.
        const auto captionTop = row.h - juce::jmin (15, row.h);
        bool anyBarPixel = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const bool inCaption = x < row.w && y >= captionTop && y < row.h;
                anyBarPixel = anyBarPixel || pixel == theme.danger;

                // Without a trough, only the caption may differ from black. At every size, nothing
                // may appear right of or below the meter's bounds.
                if (! inCaption && ! row.troughVisible)
                {
                    ASSERT_EQ (pixel, juce::Colours::black) << "at " << x << ", " << y;
                }
                if (x >= row.w || y >= row.h)
                {
                    ASSERT_EQ (pixel, juce::Colours::black) << "outside the meter at " << x << ", " << y;
                }
            }

        // For rows that do show a trough, a red pixel proves the scan can see a bar at all.
        if (row.troughVisible)
        {
            EXPECT_TRUE (anyBarPixel);
        }
    }
}

TEST_F (MeterFixture, CaptionIsDrawnUnderTheTrough)
{
    auto meter = makeMeter (0, "IN");
    meter->setSize (24, 100);
    const auto image = paintMeter (*meter, 24, 100);

    int captionPixels = 0;
    // These are the bottom 15 rows. Some caption ink must appear there even though no reading was
    // stored.
    for (int y = 85; y < 100; ++y)
        for (int x = 0; x < 24; ++x)
            captionPixels += image.getPixelAt (x, y) != juce::Colours::black ? 1 : 0;

    EXPECT_GT (captionPixels, 10);
}
