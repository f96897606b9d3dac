/*
 * Loads the plug-in bundle through JUCE's VST3 hosting and forwards every call to the resulting
 * instance. The description is scanned once per process, and each constructor creates a fresh
 * instance from it, throwing when none comes back, so the other members use instance unchecked.
 * prepareToPlay runs on the first process call unless prepare came first, and the destructor
 * releases resources only after it ran.
 */
#include "host/HostedPlugin.h"

juce::File HostedPlugin::bundle()
{
    return juce::File (KIV_PLUGIN_BUNDLE);
}

juce::File HostedPlugin::moduleFile()
{
   #if JUCE_WINDOWS
    return bundle().getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle().getFileName());
   #else
    return bundle();
   #endif
}

const juce::PluginDescription& HostedPlugin::description()
{
    // Scanned on the first call only; if the scan finds no type, the empty description is kept and
    // is not scanned again.
    static const juce::PluginDescription scanned = [] {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, moduleFile().getFullPathName());
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    }();

    return scanned;
}

HostedPlugin::HostedPlugin (double rate, int block)
    : sampleRate (rate), blockSize (block)
{
    juce::VST3PluginFormat format;
    juce::String error;
    instance = format.createInstanceFromDescription (description(), sampleRate, blockSize, error);

    if (instance == nullptr)
        throw std::runtime_error (("cannot load " + bundle().getFullPathName() + ": " + error).toStdString());
}

HostedPlugin::~HostedPlugin()
{
    if (prepared)
        instance->releaseResources();
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name, int skip) const
{
    // skip counts down over matching names only: with skip 1, the first "Bypass" turns it to 0
    // without being returned, and the second is returned.
    for (auto* param : instance->getParameters())
        if (param->getName (1024) == name && skip-- == 0)
            return param;

    return nullptr;
}

juce::String HostedPlugin::parameterText (const juce::String& name) const
{
    auto* param = findParameter (name);
    return param == nullptr ? juce::String ("<missing>") : param->getText (param->getValue(), 128);
}

void HostedPlugin::prepare()
{
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    if (! prepared)
        prepare();

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
}

void HostedPlugin::processSilence (int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int i = 0; i < numBlocks; ++i)
    {
        // Cleared for each block, because process works in place and would otherwise feed the
        // previous output back in.
        buffer.clear();
        process (buffer);
    }
}

std::unique_ptr<juce::AudioProcessorEditor> HostedPlugin::openEditorWindow (juce::Point<int> topLeft)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor != nullptr)
    {
        // The caller owns the editor, and destroying it removes its window from the desktop.
        editor->addToDesktop (0);
        editor->setTopLeftPosition (topLeft);
        editor->setVisible (true);
    }
    return editor;
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}
