// The labelled knob: its layout, its caption, and its binding to a real parameter state.
#include "ui/LabeledKnob.h"
#include "ui/KivLookAndFeel.h"
#include "ui/Theme.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    juce::Slider& sliderOf (kiv::ui::LabeledKnob& knob)
    {
        auto* slider = dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
        if (slider == nullptr)
            throw std::runtime_error ("the knob's first child is not its slider");
        return *slider;
    }

    juce::Label& captionOf (kiv::ui::LabeledKnob& knob)
    {
        auto* label = dynamic_cast<juce::Label*> (knob.getChildComponent (1));
        if (label == nullptr)
            throw std::runtime_error ("the knob's second child is not its caption");
        return *label;
    }

    // The slider's value box: the label that the slider makes for itself.
    juce::Label& valueBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("the slider has no value box");
    }

    // Types into the value box as a user does: open its editor, key in the text (which replaces
    // the selected old text), then leave the editor so that it commits.
    void typeInto (juce::Slider& slider, const juce::String& text)
    {
        auto& box = valueBoxOf (slider);
        if (! (box.isEditableOnSingleClick() || box.isEditableOnDoubleClick()))
            throw std::runtime_error ("the value box does not take typing");
        box.showEditor();
        auto* editor = box.getCurrentTextEditor();
        if (editor == nullptr)
            throw std::runtime_error ("the value box did not open an editor");

        for (auto c : text)
            editor->keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));

        box.hideEditor (false);
    }

    juce::MouseEvent mouseEvent (juce::Slider& slider, juce::ModifierKeys mods, int clicks)
    {
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &slider, &slider, now, centre, now, clicks, false };
    }

    bool sameFont (const juce::Font& a, const juce::Font& b)
    {
        return a.getTypefaceName() == b.getTypefaceName() && a.isBold() == b.isBold()
            && a.isItalic() == b.isItalic() && a.getHeight() == b.getHeight();
    }

    struct KnobFixture : public ::testing::Test
    {
        PhaserProcessor processor;

        std::unique_ptr<kiv::ui::LabeledKnob> makeKnob (const juce::String& id, const juce::String& caption = "CAPTION")
        {
            auto knob = std::make_unique<kiv::ui::LabeledKnob> (processor.apvts, id, caption);
            knob->setSize (110, 286);
            return knob;
        }
    };
}

TEST (LabeledKnobLayout, CaptionOnTopSliderBelow)
{
    PhaserProcessor processor;
    kiv::ui::LabeledKnob knob (processor.apvts, "rate", "RATE");

    struct Row { int w, h; juce::Rectangle<int> caption, slider; };
    const Row rows[] = {
        { 110, 286, { 0, 0, 110, 16 }, { 0, 16, 110, 270 } },
        { 110,  16, { 0, 0, 110, 16 }, { 0, 16, 110, 0 } },
        { 110,  10, { 0, 0, 110, 10 }, { 0, 10, 110, 0 } },
        { 110,   0, { 0, 0, 110, 0 },  { 0, 0, 110, 0 } },
        {   0, 286, { 0, 0, 0, 16 },   { 0, 16, 0, 270 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.w) + "x" + juce::String (row.h));
        knob.setSize (row.w, row.h);
        EXPECT_EQ (captionOf (knob).getBounds(), row.caption);
        EXPECT_EQ (sliderOf (knob).getBounds(), row.slider);
    }
}

TEST_F (KnobFixture, IsBuiltAsARotaryDialWithAnEditableBoxAndACentredCaption)
{
    auto knob = makeKnob ("depth", "DEPTH");
    auto& slider = sliderOf (*knob);
    auto& caption = captionOf (*knob);

    EXPECT_EQ (knob->getNumChildComponents(), 2);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 72);
    EXPECT_EQ (slider.getTextBoxHeight(), 16);
    EXPECT_TRUE (slider.isVisible());

    EXPECT_EQ (caption.getText(), "DEPTH");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
    EXPECT_TRUE (sameFont (caption.getFont(), kiv::ui::monoFont (12.0f)));
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), kiv::ui::getTheme().textMuted);
    EXPECT_TRUE (caption.isVisible());
}

// Whatever look-and-feel reaches the knob, the caption comes back to the palette's font and
// colour; its text and justification stay.
TEST_F (KnobFixture, CaptionKeepsItsStyleAcrossLookAndFeelChanges)
{
    auto knob = makeKnob ("mix", "MIX");
    auto& caption = captionOf (*knob);
    kiv::ui::KivLookAndFeel kivLookAndFeel;
    juce::LookAndFeel_V2 otherLookAndFeel;
    juce::Component parent;
    parent.addAndMakeVisible (*knob);

    const std::function<void()> changes[] = {
        [&] { knob->setLookAndFeel (&otherLookAndFeel); },
        [&] { knob->setLookAndFeel (nullptr); },
        [&] { parent.setLookAndFeel (&kivLookAndFeel); },   // reaches the knob through its parent
        [&] { parent.setLookAndFeel (nullptr); },
    };

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE (i);
        caption.setFont (kiv::ui::makeFont ({}, 30.0f, false));
        caption.setColour (juce::Label::textColourId, juce::Colours::hotpink);

        changes[i]();

        EXPECT_EQ (caption.getText(), "MIX");
        EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (sameFont (caption.getFont(), kiv::ui::monoFont (12.0f)));
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), kiv::ui::getTheme().textMuted);
    }
}

// Range, skew and step come from the parameter, and the box shows the parameter's own text.
TEST_F (KnobFixture, TakesRangeSkewStepAndValueTextFromTheParameter)
{
    struct Row { const char* id; double start, end, interval, skew, value; const char* text; };
    const Row rows[] = {
        { "rate",     0.05, 8.0,   0.01, 0.4, 0.5,  "0.50 Hz" },
        { "depth",    0.0,  100.0, 0.1,  1.0, 70.0, "70%" },
        { "feedback", 0.0,  90.0,  0.1,  1.0, 40.0, "40%" },
        { "stages",   2.0,  8.0,   1.0,  1.0, 4.0,  "4" },
        { "mix",      0.0,  100.0, 0.1,  1.0, 50.0, "50%" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto knob = makeKnob (row.id);
        auto& slider = sliderOf (*knob);

        EXPECT_NEAR (slider.getMinimum(), row.start, 1e-6);
        EXPECT_NEAR (slider.getMaximum(), row.end, 1e-6);
        EXPECT_NEAR (slider.getInterval(), row.interval, 1e-6);
        EXPECT_NEAR (slider.getSkewFactor(), row.skew, 1e-6);
        EXPECT_NEAR (slider.getValue(), row.value, 1e-6);
        EXPECT_EQ (valueBoxOf (slider).getText(), row.text);
        EXPECT_EQ (valueBoxOf (slider).getText(), kiv::test::param (processor, row.id).getCurrentValueAsText());

        // The knob's travel maps onto the parameter as the host's control does (before snapping).
        const auto range = kiv::test::param (processor, row.id).getNormalisableRange();
        for (const auto proportion : { 0.0, 0.3, 0.5, 1.0 })
            EXPECT_NEAR (slider.proportionOfLengthToValue (proportion), range.convertFrom0to1 ((float) proportion), 1e-4);
    }
}

TEST_F (KnobFixture, FollowsTheParameterAndDrivesIt)
{
    auto knob = makeKnob ("depth");
    auto& slider = sliderOf (*knob);

    kiv::test::set (processor, "depth", 25.0f);
    EXPECT_NEAR (slider.getValue(), 25.0, 1e-4);
    EXPECT_EQ (valueBoxOf (slider).getText(), "25%");

    slider.setValue (82.3, juce::sendNotificationSync);
    EXPECT_NEAR (kiv::test::value (processor, "depth"), 82.3f, 1e-3f);
    EXPECT_EQ (valueBoxOf (slider).getText(), "82%");
}

// Typed text goes through the parameter's text-to-value rule (a number read from the start of
// the text), is limited to its range and step, and the box then shows the result's text.
TEST_F (KnobFixture, TypedTextGoesThroughTheParameter)
{
    struct Row { const char* id; const char* typed; float value; const char* text; };
    const Row rows[] = {
        { "stages",   "4.5",    5.0f,  "5" },
        { "stages",   "7",      7.0f,  "7" },
        { "rate",     "abc",    0.05f, "0.05 Hz" },
        { "rate",     "2 Hz",   2.0f,  "2.00 Hz" },
        { "rate",     "1.234",  1.23f, "1.23 Hz" },
        { "rate",     "100",    8.0f,  "8.00 Hz" },
        { "depth",    "33.33",  33.3f, "33%" },
        { "feedback", "95",     90.0f, "90%" },
        { "mix",      "-5",     0.0f,  "0%" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- " + row.typed);
        auto knob = makeKnob (row.id);
        auto& slider = sliderOf (*knob);

        typeInto (slider, row.typed);

        EXPECT_NEAR (kiv::test::value (processor, row.id), row.value, 1e-4f);
        EXPECT_NEAR (slider.getValue(), row.value, 1e-4);
        EXPECT_EQ (valueBoxOf (slider).getText(), row.text);
    }
}

// A double-click, or a click with only Alt held, returns the knob to the parameter's default;
// a plain click or Alt with another modifier does not.
TEST_F (KnobFixture, DoubleClickAndAltClickReturnToTheDefault)
{
    struct Row { const char* what; juce::ModifierKeys mods; bool doubleClick; bool resets; };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const Row rows[] = {
        { "double-click",     juce::ModifierKeys (left),                                                     true,  true },
        { "alt-click",        juce::ModifierKeys (left | juce::ModifierKeys::altModifier),                   false, true },
        { "plain click",      juce::ModifierKeys (left),                                                     false, false },
        { "alt-shift-click",  juce::ModifierKeys (left | juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier), false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto knob = makeKnob ("rate");
        auto& slider = sliderOf (*knob);
        kiv::test::set (processor, "rate", 3.0f);
        ASSERT_NEAR (slider.getValue(), 3.0, 1e-4);

        // The framework's mouse dispatch sends mouseDown before a double-click's second press.
        slider.mouseDown (mouseEvent (slider, row.mods, row.doubleClick ? 2 : 1));
        if (row.doubleClick)
            slider.mouseDoubleClick (mouseEvent (slider, row.mods, 2));
        slider.mouseUp (mouseEvent (slider, row.mods.withoutMouseButtons(), row.doubleClick ? 2 : 1));

        const auto expected = row.resets ? 0.5f : 3.0f;
        EXPECT_NEAR (kiv::test::value (processor, "rate"), expected, 1e-4f);
        EXPECT_EQ (valueBoxOf (slider).getText(), row.resets ? "0.50 Hz" : "3.00 Hz");
    }
}

// An identifier that names no parameter still gives a knob with its caption and a framework-
// default slider, which changes no parameter when turned.
TEST_F (KnobFixture, UnknownIdentifierGivesAWorkingUnboundKnob)
{
    auto knob = makeKnob ("nonexistent", "NONE");
    auto& slider = sliderOf (*knob);
    const juce::Slider fresh;

    EXPECT_EQ (captionOf (*knob).getText(), "NONE");
    EXPECT_EQ (slider.getMinimum(), fresh.getMinimum());
    EXPECT_EQ (slider.getMaximum(), fresh.getMaximum());
    EXPECT_EQ (slider.getValue(), fresh.getValue());
    EXPECT_FALSE (slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (valueBoxOf (slider).getText(), slider.getTextFromValue (slider.getValue()));

    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());

    slider.setValue (7.0, juce::sendNotificationSync);
    typeInto (slider, "3");
    EXPECT_EQ (slider.getValue(), 3.0);

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i]) << i;
}

// Destroying a knob leaves its parameter as it was, and later parameter changes reach no
// dangling slider (the sanitizer build would catch one).
TEST_F (KnobFixture, DestroyingTheKnobLeavesTheParameterAlone)
{
    auto knob = makeKnob ("feedback");
    sliderOf (*knob).setValue (12.0, juce::sendNotificationSync);
    knob.reset();

    EXPECT_NEAR (kiv::test::value (processor, "feedback"), 12.0f, 1e-4f);
    kiv::test::set (processor, "feedback", 60.0f);
    EXPECT_NEAR (kiv::test::value (processor, "feedback"), 60.0f, 1e-4f);
}
