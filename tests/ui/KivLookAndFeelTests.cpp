// The look-and-feel's palette and its rotary knob, drawn into images by the software renderer.
#include "ui/KivLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float defaultStart = 1.2f * pi;   // juce::Slider's default rotary parameters
    constexpr float defaultEnd = 2.8f * pi;

    // Draws one knob into a transparent image of the given size.
    juce::Image drawKnob (juce::Rectangle<int> area, float position, int imageWidth, int imageHeight,
                          float start = defaultStart, float end = defaultEnd)
    {
        kiv::ui::KivLookAndFeel lookAndFeel;
        juce::Slider slider;
        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      position, start, end, slider);
        return image;
    }

    // The pixel under the point at the given distance and angle (clockwise from 12 o'clock).
    juce::Colour pixelAt (const juce::Image& image, juce::Point<float> centre, float radius, float angle)
    {
        const auto p = centre.getPointOnCircumference (radius, angle);
        return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    }

    // The knob's proportions for an area whose smaller reduced side is 2 r.
    struct Geometry
    {
        explicit Geometry (float r) : radius (r) {}
        float radius;
        float lineWidth() const   { return radius * 0.16f; }
        float arcRadius() const   { return radius - lineWidth() * 0.5f; }
        float faceRadius() const  { return radius - 1.7f * lineWidth(); }
        float pointerMid() const  { return faceRadius() * (0.396f + 0.88f) * 0.5f; }
    };

    ::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected)
    {
        if (actual.getARGB() == expected.getARGB())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }
}

TEST (KivLookAndFeel, SetsTheFourteenPaletteColours)
{
    const auto& theme = kiv::ui::getTheme();
    kiv::ui::KivLookAndFeel lookAndFeel;

    struct Row { const char* name; int id; juce::uint32 argb; };
    const Row rows[] = {
        { "window background",   juce::ResizableWindow::backgroundColourId,          theme.background.getARGB() },
        { "text box text",       juce::Slider::textBoxTextColourId,                  theme.text.getARGB() },
        { "text box outline",    juce::Slider::textBoxOutlineColourId,               0x00000000 },
        { "label text",          juce::Label::textColourId,                          theme.text.getARGB() },
        { "combo background",    juce::ComboBox::backgroundColourId,                 theme.background.getARGB() },
        { "combo text",          juce::ComboBox::textColourId,                       theme.text.getARGB() },
        { "combo outline",       juce::ComboBox::outlineColourId,                    theme.outline.getARGB() },
        { "combo arrow",         juce::ComboBox::arrowColourId,                      theme.accent.getARGB() },
        { "menu background",     juce::PopupMenu::backgroundColourId,                theme.panel.getARGB() },
        { "menu highlight",      juce::PopupMenu::highlightedBackgroundColourId,     0x40e8b24c },
        { "button off",          juce::TextButton::buttonColourId,                   theme.panel.getARGB() },
        { "button on",           juce::TextButton::buttonOnColourId,                 theme.accent.getARGB() },
        { "button text off",     juce::TextButton::textColourOffId,                  theme.textMuted.getARGB() },
        { "button text on",      juce::TextButton::textColourOnId,                   theme.background.getARGB() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (lookAndFeel.isColourSpecified (row.id));
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), row.argb);
    }

    // Everything else comes from the base's dark scheme.
    EXPECT_TRUE (lookAndFeel.getCurrentColourScheme() == juce::LookAndFeel_V4::getDarkColourScheme());
}

// Position, then angles (clockwise from 12 o'clock) that must lie on the value arc and on the
// unfilled part of the track; a negative angle means "none for this position".
struct KnobCase { float position; float onValue; float onTrack; };

class KivLookAndFeelKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P (KivLookAndFeelKnob, DrawsTrackValueArcFaceAndPointer)
{
    const auto& theme = kiv::ui::getTheme();
    const auto knob = GetParam();
    const auto image = drawKnob ({ 0, 0, 200, 200 }, knob.position, 200, 200);

    const juce::Point<float> centre (100.0f, 100.0f);
    const Geometry geo (94.0f);   // (200 - 12) / 2
    const auto angle = defaultStart + knob.position * (defaultEnd - defaultStart);

    if (knob.onValue >= 0.0f)
    {
        EXPECT_TRUE (sameColour (pixelAt (image, centre, geo.arcRadius(), knob.onValue), theme.accent));
        // The glow reaches beyond the track: translucent accent just outside the arc.
        // (The image stores premultiplied pixels, so the colour read back is only near accent.)
        const auto glow = pixelAt (image, centre, geo.radius + 0.04f * geo.radius, knob.onValue);
        EXPECT_EQ (glow.getAlpha(), 0x40);
        EXPECT_NEAR (glow.getRed(), theme.accent.getRed(), 4);
        EXPECT_NEAR (glow.getGreen(), theme.accent.getGreen(), 4);
        EXPECT_NEAR (glow.getBlue(), theme.accent.getBlue(), 4);
    }

    if (knob.onTrack >= 0.0f)
    {
        EXPECT_TRUE (sameColour (pixelAt (image, centre, geo.arcRadius(), knob.onTrack), theme.track));
        EXPECT_EQ (pixelAt (image, centre, geo.radius + 0.04f * geo.radius, knob.onTrack).getAlpha(), 0);
    }

    EXPECT_TRUE (sameColour (pixelAt (image, centre, geo.pointerMid(), angle), theme.accentBright));
    EXPECT_TRUE (sameColour (pixelAt (image, centre, geo.pointerMid(), angle + pi), theme.knobBody.brighter (0.1f)));
    EXPECT_TRUE (sameColour (pixelAt (image, centre, 0.2f * geo.faceRadius(), angle), theme.knobBody.brighter (0.1f)));

    // The face's thin rim is the outline colour: a 1-pixel line straddles pixels, so look for
    // the best-covered pixel along it.
    int brightestRim = 0;
    for (int i = 0; i < 720; ++i)
        brightestRim = juce::jmax (brightestRim, (int) pixelAt (image, centre, geo.faceRadius(), (float) i * pi / 360.0f).getRed());
    EXPECT_NEAR (brightestRim, theme.outline.getRed(), 6);

    // Nothing outside the glow's reach (1.08 r).
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (197, 197).getAlpha(), 0);
}

INSTANTIATE_TEST_SUITE_P (Positions, KivLookAndFeelKnob, ::testing::Values (
    // At 0 the value path is a zero-length arc, which JUCE's stroker turns into no pixels at all.
    KnobCase { 0.0f,  -1.0f,       2.0f * pi },
    KnobCase { 0.25f, 1.4f * pi,   2.4f * pi },
    KnobCase { 0.5f,  1.5f * pi,   2.5f * pi },
    KnobCase { 0.8f,  2.0f * pi,   2.7f * pi },
    KnobCase { 1.0f,  2.6f * pi,   -1.0f }),
    [] (const ::testing::TestParamInfo<KnobCase>& info)
    {
        return "Position" + std::to_string ((int) std::lround (info.param.position * 100.0f));
    });

// Areas of 12 pixels or less on a side leave no radius: nothing is stroked, and whatever is
// still issued has no size and sits at the centre of the inset area.
TEST (KivLookAndFeel, TinyKnobAreasDrawNothingAwayFromTheCentre)
{
    for (const auto area : { juce::Rectangle<int> (50, 50, 12, 12), juce::Rectangle<int> (50, 50, 12, 40),
                             juce::Rectangle<int> (50, 50, 40, 12), juce::Rectangle<int> (50, 50, 5, 3),
                             juce::Rectangle<int> (50, 50, 0, 0) })
    {
        SCOPED_TRACE (area.toString());
        const auto image = drawKnob (area, 0.7f, 120, 120);
        const juce::Point<float> centre ((float) area.getX() + 6.0f + (float) juce::jmax (0, area.getWidth() - 12) * 0.5f,
                                         (float) area.getY() + 6.0f + (float) juce::jmax (0, area.getHeight() - 12) * 0.5f);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > 1.5f)
                {
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "at " << x << ", " << y;
                }
            }
    }
}

// A non-square area: the knob takes the smaller side and sits in the middle of the longer one.
TEST (KivLookAndFeel, NonSquareAreaIsCentred)
{
    const auto& theme = kiv::ui::getTheme();
    const Geometry geo (94.0f);

    struct Row { juce::Rectangle<int> area; juce::Point<float> centre; };
    for (const auto& row : { Row { { 0, 0, 300, 200 }, { 150.0f, 100.0f } },
                             Row { { 0, 0, 200, 300 }, { 100.0f, 150.0f } } })
    {
        SCOPED_TRACE (row.area.toString());
        const auto image = drawKnob (row.area, 0.5f, 300, 300);

        EXPECT_TRUE (sameColour (pixelAt (image, row.centre, geo.arcRadius(), 1.5f * pi), theme.accent));
        EXPECT_TRUE (sameColour (pixelAt (image, row.centre, geo.arcRadius(), 2.5f * pi), theme.track));
        EXPECT_TRUE (sameColour (pixelAt (image, row.centre, geo.pointerMid(), 2.0f * pi), theme.accentBright));

        // Nothing beyond the glow's reach on either side of the longer axis.
        const auto reach = 1.08f * geo.radius + 1.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (std::abs ((float) x + 0.5f - row.centre.x) > reach || std::abs ((float) y + 0.5f - row.centre.y) > reach)
                {
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "at " << x << ", " << y;
                }
            }
    }
}

// The pointer follows the value angle even when the angles run backwards or coincide.
TEST (KivLookAndFeel, PointerFollowsTheAngleForAnyRotaryRange)
{
    const auto& theme = kiv::ui::getTheme();
    const Geometry geo (94.0f);
    const juce::Point<float> centre (100.0f, 100.0f);

    struct Row { float start, end, position, expectedAngle; };
    for (const auto& row : { Row { 2.8f * pi, 1.2f * pi, 0.25f, 2.4f * pi },
                             Row { 0.5f * pi, 0.5f * pi, 0.9f, 0.5f * pi } })
    {
        const auto image = drawKnob ({ 0, 0, 200, 200 }, row.position, 200, 200, row.start, row.end);
        EXPECT_TRUE (sameColour (pixelAt (image, centre, geo.pointerMid(), row.expectedAngle), theme.accentBright));
        EXPECT_TRUE (sameColour (pixelAt (image, centre, geo.pointerMid(), row.expectedAngle + 0.5f * pi),
                                 theme.knobBody.brighter (0.1f)));
    }
}

// The knob ignores the slider's own colours and state.
TEST (KivLookAndFeel, SliderColoursAndStateDoNotChangeTheKnob)
{
    kiv::ui::KivLookAndFeel lookAndFeel;
    juce::Slider plain, styled;
    styled.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    styled.setColour (juce::Slider::thumbColourId, juce::Colours::blue);
    styled.setEnabled (false);

    juce::Image a (juce::Image::ARGB, 120, 120, true), b (juce::Image::ARGB, 120, 120, true);
    {
        juce::Graphics ga (a), gb (b);
        lookAndFeel.drawRotarySlider (ga, 0, 0, 120, 120, 0.3f, defaultStart, defaultEnd, plain);
        lookAndFeel.drawRotarySlider (gb, 0, 0, 120, 120, 0.3f, defaultStart, defaultEnd, styled);
    }

    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << "at " << x << ", " << y;
}
