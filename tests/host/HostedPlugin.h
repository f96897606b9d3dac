#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The built "KIV PHASER.vst3" loaded through JUCE's VST3 hosting, as a DAW loads it: every
// call goes through the module's factory, the edit controller and the VST3 processor.
class HostedPlugin
{
public:
    explicit HostedPlugin (double sampleRate = 48000.0, int blockSize = 512);
    ~HostedPlugin();

    // The bundle under test, from the build tree.
    static juce::File bundle();

    // The file a host opens: the bundle itself, or on Windows the DLL inside it, because
    // JUCE 7's Windows host loads only a file.
    static juce::File moduleFile();

    // The plug-in's description as a host's scan reports it.
    static const juce::PluginDescription& description();

    juce::AudioPluginInstance& plugin() noexcept { return *instance; }

    // The host-side parameter with this name; the index breaks ties between equal names
    // (there are two "Bypass" parameters: the plug-in's own and the host bypass).
    juce::AudioProcessorParameter* findParameter (const juce::String& name, int skip = 0) const;

    // The value text the host shows for the named parameter, or "<missing>".
    juce::String parameterText (const juce::String& name) const;

    // Calls prepareToPlay, as a host does before audio starts (process does it if needed).
    void prepare();

    // Runs one block through the instance, in place.
    void process (juce::AudioBuffer<float>& buffer);

    // Runs blocks of silence of the instance's block size, as a host does between edits.
    void processSilence (int numBlocks = 1);

    // The plug-in's editor in a window of its own (no title bar) at the given screen position,
    // as a host opens it; null when the plug-in offers none.
    std::unique_ptr<juce::AudioProcessorEditor> openEditorWindow (juce::Point<int> topLeft);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double sampleRate;
    int blockSize;
    bool prepared = false;
};
