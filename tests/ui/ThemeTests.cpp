// The palette's values and identity, and the caption font.
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
    using kiv::ui::Theme;
    // A pointer to member lets one table drive a single loop over all twelve Theme fields.
    struct NamedColour { const char* name; juce::Colour Theme::* field; juce::uint32 argb; };

    const NamedColour paletteTable[] = {
        { "background",   &Theme::background,   0xff0c0c0e },
        { "panel",        &Theme::panel,        0xff141417 },
        { "knobBody",     &Theme::knobBody,     0xff1a1a1e },
        { "track",        &Theme::track,        0xff26262b },
        { "outline",      &Theme::outline,      0xff34343b },
        { "accent",       &Theme::accent,       0xffe8b24c },
        { "accentBright", &Theme::accentBright, 0xfff3d38a },
        { "teal",         &Theme::teal,         0xff37b9a8 },
        { "text",         &Theme::text,         0xffeceae6 },
        { "textMuted",    &Theme::textMuted,    0xffa6988a },
        { "textDim",      &Theme::textDim,      0xff6f6357 },
        { "danger",       &Theme::danger,       0xffff5c4d },
    };
}

TEST (Theme, IsOneSharedInstance)
{
    // Both calls must return the same object, not two copies.
    EXPECT_EQ (&kiv::ui::getTheme(), &kiv::ui::getTheme());
}

TEST (Theme, ColoursHoldThePaletteAndAreOpaque)
{
    const auto& theme = kiv::ui::getTheme();

    for (const auto& row : paletteTable)
    {
        SCOPED_TRACE (row.name);
        // .* reads whichever field the row names.
        const auto colour = theme.*(row.field);
        EXPECT_EQ (colour.getARGB(), row.argb);
        // Repeats the alpha byte of the ARGB check to state the rule that every palette colour is
        // opaque.
        EXPECT_EQ (colour.getAlpha(), 0xff);
    }
}

TEST (Theme, Sizes)
{
    const auto& theme = kiv::ui::getTheme();
    EXPECT_FLOAT_EQ (theme.trackThickness, 0.16f);
    EXPECT_FLOAT_EQ (theme.titleFontSize, 22.0f);
    EXPECT_FLOAT_EQ (theme.labelFontSize, 12.0f);
    EXPECT_FLOAT_EQ (theme.smallFontSize, 10.0f);
}

TEST (Theme, MonoFontIsBoldDefaultMonospacedAtTheGivenPixelHeight)
{
    for (const auto height : { 10.0f, 11.0f, 12.0f })
    {
        SCOPED_TRACE (height);
        const auto font = kiv::ui::monoFont (height);
        // The face is compared by name against the platform's default monospaced face.
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_TRUE (font.isBold());
        EXPECT_FALSE (font.isItalic());
        EXPECT_FLOAT_EQ (font.getHeight(), height);
    }
}

namespace
{
    // Draws the text in white onto a transparent 200 x 40 image and counts every pixel with any
    // alpha. A font that resolves but draws no glyphs counts zero.
    int inkedPixels (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 40.0f), juce::Justification::left, true);
        }

        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    }
}

// An empty typeface name stands for the default sans-serif face, as the header's fonts use it.
TEST (Theme, MakeFontWithAnEmptyNameIsTheDefaultSansSerif)
{
    for (const auto bold : { false, true })
    {
        SCOPED_TRACE (bold ? "bold" : "plain");
        // {} passes an empty typeface name.
        const auto font = kiv::ui::makeFont ({}, 22.0f, bold);
        EXPECT_EQ (font.isBold(), bold);
        EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);

        const auto face = font.getTypefacePtr();
        const auto reference = kiv::ui::makeFont (juce::Font::getDefaultSansSerifFontName(), 22.0f, bold).getTypefacePtr();
        ASSERT_NE (face, nullptr);
        ASSERT_NE (reference, nullptr);
        // The resolved typefaces are compared by name and style, since they come from two
        // separately built fonts.
        EXPECT_EQ (face->getName(), reference->getName());
        EXPECT_EQ (face->getStyle(), reference->getStyle());
        // The resolved style is "Bold" exactly when bold was asked for.
        EXPECT_EQ (face->getStyle() == "Bold", bold);
        EXPECT_GT (inkedPixels (font, "PHASER"), 20);
    }
}

TEST (Theme, MonoFontResolvesToABoldFaceAndDraws)
{
    const auto font = kiv::ui::monoFont (10.0f);
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    // Checks that the bold flag reached the typeface that actually draws, not just the font
    // object.
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_GT (inkedPixels (font, "OUT"), 10);
}
