/*
 * Gives the editor its look. The constructor copies the theme's colours onto JUCE's colour
 * identifiers for windows, sliders, labels, combo boxes, menus and text buttons. drawRotarySlider
 * paints every rotary slider from the theme alone, as a track arc, a glowing value arc, a filled
 * face and a pointer turned to the value.
 */
#include "ui/KivLookAndFeel.h"
#include "ui/Theme.h"

namespace kiv::ui
{
    KivLookAndFeel::KivLookAndFeel()
    {
        applyPalette();
    }

    void KivLookAndFeel::applyPalette()
    {
        const auto& theme = getTheme();

        setColour (juce::ResizableWindow::backgroundColourId, theme.background);
        setColour (juce::Slider::textBoxTextColourId, theme.text);
        setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        setColour (juce::Label::textColourId, theme.text);
        setColour (juce::ComboBox::backgroundColourId, theme.background);
        setColour (juce::ComboBox::textColourId, theme.text);
        setColour (juce::ComboBox::outlineColourId, theme.outline);
        setColour (juce::ComboBox::arrowColourId, theme.accent);
        setColour (juce::PopupMenu::backgroundColourId, theme.panel);
        // Alpha 0x40 out of 0xff lays the accent over the menu at about a quarter opacity.
        setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha ((juce::uint8) 0x40));
        setColour (juce::TextButton::buttonColourId, theme.panel);
        setColour (juce::TextButton::buttonOnColourId, theme.accent);
        setColour (juce::TextButton::textColourOffId, theme.textMuted);
        setColour (juce::TextButton::textColourOnId, theme.background);
    }

    void KivLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider&)
    {
        // Every knob looks the same whatever its own colours or state: the palette is the design.
        const auto& theme = getTheme();

        constexpr float inset = 6.0f;   // room for the glow, which reaches past the track
        // Clamped at zero so that a component smaller than twice the inset gives a zero radius
        // rather than negative sizes.
        const auto w = juce::jmax (0.0f, (float) width - 2.0f * inset);
        const auto h = juce::jmax (0.0f, (float) height - 2.0f * inset);
        const auto radius = juce::jmin (w, h) * 0.5f;
        const auto cx = (float) x + inset + w * 0.5f;
        const auto cy = (float) y + inset + h * 0.5f;
        // Interpolates between the end angles: with a start of -2.5, an end of 2.5 and a position
        // of 0.5, the angle is 0, straight up in JUCE's clockwise-from-twelve convention.
        const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

        const auto lineWidth = radius * theme.trackThickness;
        // The stroke is centred on the path, so pulling the arc in by half its width keeps the
        // whole stroke inside radius.
        const auto arcRadius = radius - lineWidth * 0.5f;
        const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        const juce::PathStrokeType glowStroke (2.0f * lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        juce::Path trackPath;
        trackPath.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (theme.track);
        g.strokePath (trackPath, stroke);

        juce::Path valuePath;
        valuePath.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (theme.accent.withAlpha ((juce::uint8) 0x40));
        // The glow is twice as wide and drawn first, so half a line width of translucent accent
        // shows on either side of the solid arc drawn over it.
        g.strokePath (valuePath, glowStroke);
        g.setColour (theme.accent);
        g.strokePath (valuePath, stroke);

        // The face stops 1.7 line widths in, leaving a gap of 0.7 line widths inside the track's
        // inner edge.
        const auto faceRadius = radius - 1.7f * lineWidth;
        g.setColour (theme.knobBody.brighter (0.1f));
        g.fillEllipse (cx - faceRadius, cy - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius);
        g.setColour (theme.outline);
        g.drawEllipse (cx - faceRadius, cy - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius, 1.0f);

        // The pointer is built pointing up about the origin, then turned onto the value angle.
        const auto pointerWidth = 0.64f * lineWidth;
        const auto pointerTip = 0.88f * faceRadius;
        juce::Path pointer;
        // The bar runs from pointerTip above the origin down to 0.45 of pointerTip, and corners of
        // half its width round both ends fully.
        pointer.addRoundedRectangle (-0.5f * pointerWidth, -pointerTip, pointerWidth, 0.55f * pointerTip,
                                     0.5f * pointerWidth, 0.5f * pointerWidth, true, true, true, true);
        // Rotating before translating turns the bar about the knob's own centre, onto the same
        // angle as the end of the value arc.
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
        g.setColour (theme.accentBright);
        g.fillPath (pointer);
    }
}
