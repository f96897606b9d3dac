#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

#include "processor/AllpassStage.h"
#include "processor/FactoryPresets.h"
#include "processor/MeterLevels.h"
#include "processor/ParameterLayout.h"

// The plug-in's processor: a stereo phaser (a swept chain of first-order allpass stages per
// channel, with feedback and a dry/wet mix), its parameters, programs, state and peak meters.
class PhaserProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxStages = 8;
    static constexpr int coefficientUpdateInterval = 16;

    PhaserProcessor();
    ~PhaserProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    MeterLevels meterLevels;

private:
    // The parameters' atomic values, looked up once here rather than by name in every block.
    struct RawParameters
    {
        explicit RawParameters (juce::AudioProcessorValueTreeState& state);
        std::atomic<float>* rate;
        std::atomic<float>* depth;
        std::atomic<float>* feedback;
        std::atomic<float>* stages;
        std::atomic<float>* mix;
        std::atomic<float>* bypass;
    };

    using Chain = std::array<AllpassStage, maxStages>;

    // The phaser in place on a stereo block; the template fixes the stage count.
    void processStereo (float* left, float* right, int numSamples) noexcept;
    template <int stages>
    void processStereo (float* left, float* right, int numSamples) noexcept;

    RawParameters rawParameters { apvts };

    double sampleRate = 48000.0;
    std::array<Chain, 2> allpassStages {};
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    double lfoSampleRate = 48000.0;
    float depthAmount = 0.0f;
    float mixAmount = 0.0f;
    float feedbackAmount = 0.0f;
    std::array<float, 2> feedbackState { { 0.0f, 0.0f } };
    int numStages = 2;
    int coefficientCountdown = 0;

    // The coefficients of the coming refresh, worked out while the chains run up to it (see
    // processStereo). They are a pure function of these phase, depth and sample rate, so
    // they serve a refresh with exactly those inputs, in this block or the next.
    struct CoefficientsAhead
    {
        double phase = -1.0, sampleRate = 0.0;
        float depth = 0.0f, left = 0.0f, right = 0.0f;
    };
    CoefficientsAhead coefficientsAhead;

    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserProcessor)
};
