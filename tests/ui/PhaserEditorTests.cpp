/*
 * Checks the phaser editor: its fixed 750 x 400 size and where each child sits, the preset
 * chooser's list and its one-way link to the processor's program, the bypass button's two-way link
 * to the bypass parameter, the painted background and brand, and that many open and close cycles
 * leave the processor working. RecordingProcessor logs every program selection that reaches the
 * processor, so a test can tell a user's pick from a silent sync. EditorChildren finds the
 * children by their position in the editor's child list, so every test depends on the order in
 * which the editor adds them.
 */
#include "support/ImageProbe.h"
#include "support/TestSupport.h"
#include "ui/LabeledKnob.h"
#include "ui/MeterComponent.h"
#include "ui/PhaserEditor.h"
#include "ui/Theme.h"

namespace
{
    // Records the program selections that reach the processor through its virtual interface.
    struct RecordingProcessor : PhaserProcessor
    {
        // Records the index before forwarding it. A call qualified as
        // PhaserProcessor::setCurrentProgram skips this override and so is not recorded.
        void setCurrentProgram (int index) override
        {
            selections.push_back (index);
            PhaserProcessor::setCurrentProgram (index);
        }

        std::vector<int> selections;
    };

    // The editor's children in the order it adds them: five knobs, the chooser, the toggle,
    // the input meter and the output meter.
    struct EditorChildren
    {
        // dynamic_cast yields null when a child has another type. Indexing assumes at least nine
        // children, which only the layout test asserts.
        explicit EditorChildren (juce::Component& editor)
        {
            const auto& children = editor.getChildren();
            for (int i = 0; i < 5; ++i)
                knobs.push_back (dynamic_cast<kiv::ui::LabeledKnob*> (children[i]));
            presetBox = dynamic_cast<juce::ComboBox*> (children[5]);
            bypassButton = dynamic_cast<juce::TextButton*> (children[6]);
            inputMeter = dynamic_cast<kiv::ui::MeterComponent*> (children[7]);
            outputMeter = dynamic_cast<kiv::ui::MeterComponent*> (children[8]);
        }

        std::vector<kiv::ui::LabeledKnob*> knobs;
        juce::ComboBox* presetBox;
        juce::TextButton* bypassButton;
        kiv::ui::MeterComponent* inputMeter;
        kiv::ui::MeterComponent* outputMeter;
    };

    // Wraps the shared helper for a single colour at a fixed tolerance of 8.
    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        return kiv::test::countNear (image, area, { colour }, 8);
    }
}

TEST (PhaserEditor, IsAFixed750By400WindowWithItsChildrenWhereTheLayoutPutsThem)
{
    PhaserProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<PhaserEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 750, 400));
    EXPECT_FALSE (editor->isResizable());
    ASSERT_EQ (editor->getNumChildComponents(), 9);

    const EditorChildren c (*editor);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE (c.knobs[(size_t) i], nullptr);
        // The knobs step by 126 pixels from x = 26 (26, 152, 278, 404, 530), each 110 wide,
        // leaving a gap of 16.
        EXPECT_EQ (c.knobs[(size_t) i]->getBounds(), juce::Rectangle<int> (26 + 126 * i, 88, 110, 286)) << "knob " << i;
    }
    ASSERT_NE (c.presetBox, nullptr);
    ASSERT_NE (c.bypassButton, nullptr);
    ASSERT_NE (c.inputMeter, nullptr);
    ASSERT_NE (c.outputMeter, nullptr);
    EXPECT_EQ (c.bypassButton->getBounds(), juce::Rectangle<int> (648, 30, 80, 32));
    EXPECT_EQ (c.presetBox->getBounds(), juce::Rectangle<int> (518, 32, 122, 28));
    EXPECT_EQ (c.inputMeter->getBounds(), juce::Rectangle<int> (666, 90, 24, 282));
    EXPECT_EQ (c.outputMeter->getBounds(), juce::Rectangle<int> (698, 90, 24, 282));

    EXPECT_EQ (c.bypassButton->getButtonText(), "BYPASS");
    EXPECT_TRUE (c.bypassButton->getClickingTogglesState());
    for (auto* child : editor->getChildren())
        EXPECT_TRUE (child->isVisible());
}

TEST (PhaserEditor, ChooserListsThePresetsAndSelectsTheCurrentProgramSilently)
{
    RecordingProcessor processor;
    // The qualified call sets program 2 unrecorded. Item ids are the program index plus one, so
    // "Fast" shows as id 3.
    processor.PhaserProcessor::setCurrentProgram (2);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const EditorChildren c (*editor);

    const char* const names[] = { "Classic", "Deep", "Fast", "Vintage", "Subtle" };
    ASSERT_EQ (c.presetBox->getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (c.presetBox->getItemId (i), i + 1);
        EXPECT_EQ (c.presetBox->getItemText (i), names[i]);
    }

    EXPECT_EQ (c.presetBox->getSelectedId(), 3);
    // Reflecting the current program on opening must not send a selection back to the processor.
    EXPECT_TRUE (processor.selections.empty()) << "opening the editor selected a program";
}

TEST (PhaserEditor, PickingAPresetSelectsItsProgramOnceAndHostChangesAreNotFollowed)
{
    RecordingProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const EditorChildren c (*editor);
    EXPECT_EQ (c.presetBox->getSelectedId(), 1);   // a new processor reports "Classic"...
    EXPECT_NEAR (kiv::test::value (processor, ParamIDs::rate), 0.5f, 1e-6);   // ...with the layout defaults

    // Id 2 is program index 1, selected exactly once, and it loads "Deep"'s depth of 90.
    c.presetBox->setSelectedId (2, juce::sendNotificationSync);   // the user picks "Deep"
    EXPECT_EQ (processor.selections, std::vector<int> { 1 });
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_NEAR (kiv::test::value (processor, ParamIDs::depth), 90.0f, 1e-4);

    kiv::test::set (processor, ParamIDs::depth, 10.0f);
    // Re-picking the shown id records nothing, even though the depth has since moved away from the
    // preset.
    c.presetBox->setSelectedId (2, juce::sendNotificationSync);   // "Deep" again, while shown
    EXPECT_EQ (processor.selections, std::vector<int> { 1 });

    // This call goes through the override and is recorded, but the open chooser keeps id 2. Only a
    // newly created editor reads "Vintage".
    processor.setCurrentProgram (3);   // the host switches to "Vintage"
    EXPECT_EQ (c.presetBox->getSelectedId(), 2);

    // The old editor is destroyed before the next one is made, so only one exists at a time.
    editor.reset();
    editor.reset (processor.createEditor());
    EXPECT_EQ (EditorChildren (*editor).presetBox->getText(), "Vintage");
}

TEST (PhaserEditor, BypassToggleDrivesTheOwnBypassParameterBothWays)
{
    PhaserProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* button = EditorChildren (*editor).bypassButton;
    auto& bypass = kiv::test::param (processor, ParamIDs::bypass);
    ASSERT_FALSE (button->getToggleState());

    // A click on a toggling button flips its state with a notification, as here.
    button->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (bypass.getValue(), 1.0f);
    // The parameter object and the state tree's raw value both follow the button.
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIDs::bypass)->load(), 1.0f);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);   // no host bypass of ours to drive

    button->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (bypass.getValue(), 0.0f);

    // The link also runs the other way: automation moves the button synchronously.
    bypass.setValueNotifyingHost (1.0f);   // host automation moves the button
    EXPECT_TRUE (button->getToggleState());
    bypass.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (button->getToggleState());
}

TEST (PhaserEditor, PaintsBackgroundGlowBrandAndEveryKnobsArc)
{
    PhaserProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto& theme = kiv::ui::getTheme();

    // Far from the glow only the background shows.
    for (const auto point : { juce::Point<int> { 5, 395 }, juce::Point<int> { 745, 5 }, juce::Point<int> { 375, 330 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), theme.background.getARGB()) << point.toString();

    // Near its centre the glow tints the background towards amber (about 12 %).
    const auto glow = image.getPixelAt (375, 150);
    // 31/255 of the way from background to accent, about 12 %, with a tolerance of 4.
    const auto expected = theme.background.interpolatedWith (theme.accent, 31.0f / 255.0f);
    EXPECT_TRUE (kiv::test::near (glow, expected, 4)) << glow.toDisplayString (false) << " vs " << expected.toDisplayString (false);
    const auto fainter = image.getPixelAt (375, 300);
    // The glow fades with distance: it is redder at y = 150 than at y = 300, yet still redder than
    // the bare background there.
    EXPECT_GT (glow.getRed(), fainter.getRed());
    EXPECT_GT (fainter.getRed(), theme.background.getRed());

    EXPECT_GT (countNear (image, { 20, 16, 60, 14 }, theme.accent), 10) << "\"KIV\" in accent";
    EXPECT_GT (countNear (image, { 20, 28, 360, 30 }, theme.text), 20) << "\"PHASER\" in text";

    // Each arc is searched within that knob's own layout bounds.
    for (int i = 0; i < 5; ++i)
        EXPECT_GT (countNear (image, { 26 + 126 * i, 88, 110, 286 }, theme.accent), 50) << "knob " << i << "'s arc";
}

TEST (PhaserEditor, OpeningAndClosingManyTimesLeavesTheProcessorWorking)
{
    auto processor = kiv::test::preparedProcessor();
    auto audio = kiv::test::noise (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        processor->processBlock (audio, midi);
        // Interleaves processing, parameter changes and program changes with each editor's life.
        // The mix values run from 0 to 49.
        kiv::test::set (*processor, ParamIDs::mix, (float) (i % 100));
        processor->setCurrentProgram (i % 5);
    }

    // With every editor gone, parameter changes reach no destroyed attachment.
    kiv::test::set (*processor, ParamIDs::bypass, 1.0f);
    kiv::test::set (*processor, ParamIDs::rate, 2.0f);
    // Reading back the new rate shows that the processor still accepts changes.
    EXPECT_NEAR (kiv::test::value (*processor, ParamIDs::rate), 2.0f, 1e-5);
}
