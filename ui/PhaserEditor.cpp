/*
 * Builds and draws the plug-in's window. The constructor installs the custom look-and-feel,
 * creates one LabeledKnob per parameter, fills the preset box and binds it to the processor's
 * programs, attaches the bypass button to its parameter and adds both meters. resized places them
 * on a fixed grid inside an 18 px margin, and paint draws the background glow and the header text
 * in the space resized leaves free.
 */
#include "ui/PhaserEditor.h"
#include "ui/Theme.h"

juce::Font sansFont (float height, bool bold)
{
    // Forwards an empty typeface name, with the height and weight, to the theme's font helper.
    return kiv::ui::makeFont ({}, height, bold);
}

PhaserEditor::PhaserEditor (PhaserProcessor& processor)
    : AudioProcessorEditor (processor), processorRef (processor)
{
    // Installed before any child exists; every child then draws with it through its parent.
    setLookAndFeel (&editorLookAndFeel);

    // The order matches knobs from left to right; the loop below indexes this table by knob index,
    // so both must keep five entries.
    static constexpr std::pair<const char*, const char*> knobSpecs[] = {
        { "RATE", ParamIDs::rate },
        { "DEPTH", ParamIDs::depth },
        { "FDBK", ParamIDs::feedback },
        { "STAGES", ParamIDs::stages },
        { "MIX", ParamIDs::mix },
    };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<kiv::ui::LabeledKnob> (processorRef.apvts, knobSpecs[i].second, knobSpecs[i].first);
        addAndMakeVisible (*knobs[i]);
    }

    addAndMakeVisible (presetBox);
    refreshPresetList();

    presetBox.onChange = [this]
    {
        // Item ID 0 means nothing is selected and yields -1, which is skipped rather than passed
        // on as a program index.
        const auto index = presetBox.getSelectedId() - 1;

        if (index >= 0)
            processorRef.setCurrentProgram (index);
    };

    bypassButton.setClickingTogglesState (true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts,
                                                                                                ParamIDs::bypass,
                                                                                                bypassButton);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    // Comes last because setSize triggers resized, which dereferences every knob and so needs them
    // all created.
    setSize (750, 400);
}

PhaserEditor::~PhaserEditor()
{
    // Clears the pointer before the member look-and-feel is destroyed, so no component is left
    // referring to it.
    setLookAndFeel (nullptr);
}

void PhaserEditor::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);

    // Item ID = program index + 1 (0 means "nothing selected" to a ComboBox).
    int itemId = 1;
    for (const auto& preset : getFactoryPresets())
        presetBox.addItem (preset.name, itemId++);

    // The list's order must match the processor's program numbering, since the selected ID minus
    // one is sent back as the program.
    presetBox.setSelectedId (processorRef.getCurrentProgram() + 1, juce::dontSendNotification);
}

void PhaserEditor::resized()
{
    auto area = getLocalBounds().reduced (18);

    auto header = area.removeFromTop (56);
    header.removeFromLeft (180);   // the painted title block
    bypassButton.setBounds (header.removeFromRight (88).reduced (4, 12));
    presetBox.setBounds (header.removeFromRight (130).reduced (4, 14));

    area.removeFromTop (6);

    auto meters = area.removeFromRight (76).reduced (6);
    inputMeter.setBounds (meters.removeFromLeft (meters.getWidth() / 2).reduced (4));
    outputMeter.setBounds (meters.reduced (4));

    area.removeFromRight (8);

    // At 750 x 400 the margin leaves 714 px; less 76 for the meters and the 8 px gap that is 630,
    // so each knob gets 126 px, or 110 after its own 8 px inset.
    const auto knobWidth = area.getWidth() / (int) knobs.size();
    for (auto& knob : knobs)
        knob->setBounds (area.removeFromLeft (knobWidth).reduced (8));
}

void PhaserEditor::paint (juce::Graphics& g)
{
    const auto& theme = kiv::ui::getTheme();
    g.fillAll (theme.background);

    // A soft amber glow behind the knobs, fading out 170 px from its centre.
    const auto centreX = (float) getWidth() * 0.5f;
    // With the last argument true the gradient is radial, so the second point sets its radius
    // rather than a direction.
    g.setGradientFill (juce::ColourGradient (theme.accent.withAlpha ((juce::uint8) 0x1f), centreX, 150.0f,
                                             theme.background.withAlpha ((juce::uint8) 0), centreX, 320.0f,
                                             true));
    g.fillRect (getLocalBounds());

    const auto drawHeaderText = [&g] (const juce::String& text, juce::Colour colour, const juce::Font& font,
                                      juce::Rectangle<float> area)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, juce::Justification::left, true);
    };

    drawHeaderText ("KIV", theme.accent, kiv::ui::monoFont (theme.smallFontSize + 1.0f), { 20.0f, 16.0f, 60.0f, 14.0f });
    drawHeaderText ("PHASER", theme.text, sansFont (theme.titleFontSize, true), { 20.0f, 28.0f, 360.0f, 30.0f });
    drawHeaderText ("Analog phaser", theme.textDim, sansFont (theme.smallFontSize + 1.0f, false), { 20.0f, 58.0f, 360.0f, 16.0f });
}
