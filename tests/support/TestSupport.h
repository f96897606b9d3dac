#pragma once

// Shared helpers of the in-process tests: parameter access by identifier in display units,
// a prepared processor, and test signals.

#include "processor/PhaserProcessor.h"
#include "support/Noise.h"

#include <gtest/gtest.h>
#include <map>

namespace kiv::test
{
    inline juce::RangedAudioParameter& param (PhaserProcessor& p, const juce::String& id)
    {
        auto* found = p.apvts.getParameter (id);
        if (found == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *found;
    }

    // Current value in the parameter's own units (Hz, percent, stage count, 0/1).
    inline float value (PhaserProcessor& p, const juce::String& id)
    {
        auto& prm = param (p, id);
        return prm.convertFrom0to1 (prm.getValue());
    }

    // Sets a value in the parameter's own units, as a host or the editor would.
    inline void set (PhaserProcessor& p, const juce::String& id, float v)
    {
        auto& prm = param (p, id);
        prm.setValueNotifyingHost (prm.convertTo0to1 (v));
    }

    const char* const allIDs[] = { ParamIDs::rate, ParamIDs::depth, ParamIDs::feedback,
                                   ParamIDs::stages, ParamIDs::mix, ParamIDs::bypass };

    // Every parameter's value in its own units, as processBlock reads it, by identifier.
    inline std::map<juce::String, float> allValues (PhaserProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* id : allIDs)
            values[id] = p.apvts.getRawParameterValue (id)->load();
        return values;
    }

    // A value for every parameter that is neither its default nor any preset's.
    inline void setUnusualValues (PhaserProcessor& p)
    {
        set (p, ParamIDs::rate, 3.21f);
        set (p, ParamIDs::depth, 12.3f);
        set (p, ParamIDs::feedback, 77.7f);
        set (p, ParamIDs::stages, 7.0f);
        set (p, ParamIDs::mix, 88.8f);
        set (p, ParamIDs::bypass, 1.0f);
    }

    // A processor on a stereo layout, prepared at the given rate.
    inline std::unique_ptr<PhaserProcessor> preparedProcessor (double sampleRate = 48000.0, int blockSize = 512)
    {
        auto p = std::make_unique<PhaserProcessor>();
        p->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    // A sine at the given frequency on every channel.
    inline juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double sampleRate, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        return buffer;
    }

    // Runs samples [start, start + length) of a buffer through the processor, in place.
    inline void processBlock (PhaserProcessor& p, juce::AudioBuffer<float>& buffer, int start, int length)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
    }

    // Runs a whole buffer through the processor in blocks of the given size.
    inline void processInBlocks (PhaserProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            processBlock (p, buffer, start, std::min (blockSize, buffer.getNumSamples() - start));
    }

    // Records what a processor tells its listeners: each parameter change (with the program
    // the processor reports at that moment) and each change gesture.
    struct ChangeRecorder : juce::AudioProcessorListener
    {
        struct Change { int index; float normalised; int program; };

        explicit ChangeRecorder (PhaserProcessor& p) : processor (p) { processor.addListener (this); }
        ~ChangeRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
        {
            changes.push_back ({ index, normalised, processor.getCurrentProgram() });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

        PhaserProcessor& processor;
        std::vector<Change> changes;
        int gestures = 0;
    };
}
