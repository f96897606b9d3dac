// Pictures of a knob and of the two meters, written next to the test program so that anyone can
// look at them (ui-knob.png, ui-meters.png); the checks make sure they show what they should.
#include "ui/KivLookAndFeel.h"
#include "ui/LabeledKnob.h"
#include "ui/MeterComponent.h"
#include "ui/Theme.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    juce::File snapshotFile (const juce::String& name)
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    int countPixels (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
        return count;
    }

    // Reads a picture back, so a broken file fails here rather than in someone's viewer.
    juce::Image readBack (const juce::File& file)
    {
        juce::FileInputStream in (file);
        return juce::PNGImageFormat().decodeImage (in);
    }
}

// A knob inside a parent that carries the look-and-feel, as in the editor: the dial is drawn by
// the parent's look-and-feel, the caption in its own style.
TEST (Snapshot, KnobUnderTheEditorsLookAndFeel)
{
    const auto& theme = kiv::ui::getTheme();
    PhaserProcessor processor;
    kiv::ui::KivLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (126, 302);

    kiv::ui::LabeledKnob knob (processor.apvts, "depth", "DEPTH");
    parent.addAndMakeVisible (knob);
    knob.setBounds (8, 8, 110, 286);

    juce::Image image (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (theme.background);
        parent.paintEntireComponent (g, true);
    }
    parent.setLookAndFeel (nullptr);

    EXPECT_GT (countPixels (image, theme.accent), 100);         // value arc, 70 % of the way round
    EXPECT_GT (countPixels (image, theme.track), 50);           // the rest of the track
    EXPECT_GT (countPixels (image, theme.accentBright), 10);    // pointer
    EXPECT_GT (countPixels (image, theme.knobBody.brighter (0.1f)), 1000);

    const auto file = snapshotFile ("ui-knob.png");
    writePng (image, file);
    const auto back = readBack (file);
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getBounds(), image.getBounds());
    EXPECT_EQ (back.getPixelAt (63, 150), image.getPixelAt (63, 150));
}

// The input meter at -6 dB and the output meter at full scale, side by side as in the editor.
TEST (Snapshot, InputAndOutputMeters)
{
    const auto& theme = kiv::ui::getTheme();
    MeterLevels levels;
    kiv::ui::MeterComponent input (&levels, 0, "IN"), output (&levels, 1, "OUT");
    juce::Component strip;
    strip.setSize (72, 298);
    strip.addAndMakeVisible (input);
    strip.addAndMakeVisible (output);
    input.setBounds (8, 8, 24, 282);
    output.setBounds (40, 8, 24, 282);

    levels.store (MeterLevels::input, 0.5f);
    levels.store (MeterLevels::output, 1.0f);
    input.timerCallback();
    output.timerCallback();

    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (theme.background);
        strip.paintEntireComponent (g, true);
    }

    EXPECT_GT (countPixels (image, theme.teal), 2000);     // about 0.9 of a 20 x 263 trough
    EXPECT_GT (countPixels (image, theme.danger), 4000);   // a full trough
    EXPECT_GT (countPixels (image, theme.track), 100);     // the empty top of the input trough

    const auto file = snapshotFile ("ui-meters.png");
    writePng (image, file);
    const auto back = readBack (file);
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getBounds(), image.getBounds());
}
