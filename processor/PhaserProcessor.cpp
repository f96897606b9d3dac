#include "processor/PhaserProcessor.h"

#include <cmath>

PhaserProcessor::RawParameters::RawParameters (juce::AudioProcessorValueTreeState& state)
    : rate (state.getRawParameterValue (ParamIDs::rate)),
      depth (state.getRawParameterValue (ParamIDs::depth)),
      feedback (state.getRawParameterValue (ParamIDs::feedback)),
      stages (state.getRawParameterValue (ParamIDs::stages)),
      mix (state.getRawParameterValue (ParamIDs::mix)),
      bypass (state.getRawParameterValue (ParamIDs::bypass))
{
}

PhaserProcessor::PhaserProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
}

PhaserProcessor::~PhaserProcessor() = default;

const juce::String PhaserProcessor::getName() const { return "KIV PHASER"; }

void PhaserProcessor::releaseResources() {}
double PhaserProcessor::getTailLengthSeconds() const { return 0.0; }
bool PhaserProcessor::acceptsMidi() const { return false; }
bool PhaserProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PhaserProcessor::createEditor() { return nullptr; }
bool PhaserProcessor::hasEditor() const { return false; }

bool PhaserProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void PhaserProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = lfoSampleRate = newSampleRate;
    lfoPhase = 0.0;

    for (auto& chain : allpassStages)
        for (auto& stage : chain)
        {
            stage.sampleRate = sampleRate;
            stage.state = 0.0f;
        }

    feedbackState = { { 0.0f, 0.0f } };
    coefficientCountdown = 0;
}

void PhaserProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numOutputs = getTotalNumOutputChannels();

    for (auto channel = getTotalNumInputChannels(); channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    meterLevels.store (MeterLevels::input, buffer.getMagnitude (0, numSamples));

    if (rawParameters.bypass->load() < 0.5f)
    {
        const auto stages = rawParameters.stages->load();
        const auto feedback = rawParameters.feedback->load();
        const auto mix = rawParameters.mix->load();
        const auto depth = rawParameters.depth->load();
        const auto rate = rawParameters.rate->load();

        lfoIncrement = (double) rate / lfoSampleRate;
        depthAmount = depth / 100.0f;
        mixAmount = mix / 100.0f;
        feedbackAmount = feedback / 100.0f;
        if (feedbackAmount > 0.95f)
            feedbackAmount = 0.95f;
        numStages = juce::jlimit (2, maxStages, (int) stages);

        // The phaser is stereo only; a mono instance passes its audio through.
        if (numOutputs >= 2)
        {
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            if (numSamples > 0)
                processStereo (left, right, numSamples);
        }
    }

    meterLevels.store (MeterLevels::output, buffer.getMagnitude (0, numSamples));
}

namespace
{
    // Allpass coefficient for a stage tuned to the sweep frequency. The frequency is held
    // below Nyquist: at very low sample rates the top of the sweep would otherwise reach
    // fs/2, where tan() leaves (0, inf) and the coefficient leaves the stable range (-1, 1).
    float allpassCoefficient (float frequency, double sampleRate) noexcept
    {
        const auto limited = std::min ((double) frequency, 0.45 * sampleRate);
        const auto t = std::tan ((limited * juce::MathConstants<double>::pi) / sampleRate);
        return (float) ((t - 1.0) / (t + 1.0));
    }

    // Sweep frequency of one channel at the given oscillator phase (cycles). The 200 Hz base
    // is added twice, so the sweep runs from 400 Hz to 400 + 3800 * depth Hz.
    float sweepFrequency (double phase, float depth) noexcept
    {
        if (phase >= 1.0)
            phase -= 1.0;

        const auto s = (float) std::sin (phase * juce::MathConstants<double>::twoPi);
        return ((((s * 0.5f) + 0.5f) * depth) * 3800.0f + 200.0f) + 200.0f;
    }

    // State of one channel's chain while a block runs, held in locals so the compiler can
    // keep it in registers instead of reloading members that might alias the audio buffers.
    struct ChainState
    {
        std::array<float, PhaserProcessor::maxStages> coefficients {}, states {};
        float feedback = 0.0f;

        // Runs one sample through the active stages and returns the chain output. A
        // non-finite input (or an overflow) would stay in the states forever, so the chain
        // starts again from silence instead.
        float process (float input, float feedbackAmount, int numStages) noexcept
        {
            auto x = feedback * feedbackAmount + input;

            for (int k = 0; k < numStages; ++k)
            {
                const auto a = coefficients[(size_t) k];
                const auto y = a * x + states[(size_t) k];
                states[(size_t) k] = x - a * y;
                x = y;
            }

            if (! std::isfinite (x))
            {
                states.fill (0.0f);
                x = 0.0f;
            }

            feedback = x;
            return x;
        }
    };
}

void PhaserProcessor::processStereo (float* left, float* right, int numSamples) noexcept
{
    const auto n = numStages;
    std::array<ChainState, 2> chains;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (int k = 0; k < n; ++k)
        {
            chains[ch].coefficients[(size_t) k] = allpassStages[ch][(size_t) k].coefficient;
            chains[ch].states[(size_t) k] = allpassStages[ch][(size_t) k].state;
        }
        chains[ch].feedback = feedbackState[ch];
    }

    // Every stage of a chain shares the sweep frequency and the sample rate, so one
    // coefficient per channel serves all of its stages.
    const auto stageRate = allpassStages[0][0].sampleRate;
    const auto depth = depthAmount;
    const auto feedbackGain = feedbackAmount;
    const auto wet = mixAmount;
    const auto dry = 1.0f - mixAmount;
    const auto increment = lfoIncrement;
    auto phase = lfoPhase;
    auto countdown = coefficientCountdown;

    for (int j = 0; j < numSamples; ++j)
    {
        if (--countdown <= 0)
        {
            countdown = coefficientUpdateInterval;
            const auto leftCoefficient = allpassCoefficient (sweepFrequency (phase, depth), stageRate);
            const auto rightCoefficient = allpassCoefficient (sweepFrequency (phase + 0.25, depth), stageRate);
            std::fill_n (chains[0].coefficients.begin(), n, leftCoefficient);
            std::fill_n (chains[1].coefficients.begin(), n, rightCoefficient);
        }

        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;

        const auto wetLeft = chains[0].process (left[j], feedbackGain, n);
        const auto wetRight = chains[1].process (right[j], feedbackGain, n);

        left[j] = dry * left[j] + wetLeft * wet;
        right[j] = dry * right[j] + wetRight * wet;
    }

    lfoPhase = phase;
    coefficientCountdown = countdown;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (int k = 0; k < n; ++k)
        {
            allpassStages[ch][(size_t) k].coefficient = chains[ch].coefficients[(size_t) k];
            allpassStages[ch][(size_t) k].state = chains[ch].states[(size_t) k];
        }
        feedbackState[ch] = chains[ch].feedback;
    }
}

//==============================================================================
int PhaserProcessor::getNumPrograms() { return (int) getFactoryPresets().size(); }
int PhaserProcessor::getCurrentProgram() { return currentProgram; }

void PhaserProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    // Stored first, so a listener woken by the new values already sees the new program.
    currentProgram = index;
    applyFactoryPreset (index, apvts);
}

const juce::String PhaserProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name : juce::String();
}

void PhaserProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void PhaserProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (! state.isValid())
        return;

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void PhaserProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    auto tree = juce::ValueTree::readFromStream (stream);

    if (! tree.isValid())
        return;

    // The parameter state resets any parameter the tree does not name to its default; a
    // partial or foreign tree must leave such a parameter as it is, so name it with its
    // current value before the tree is installed.
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (! tree.getChildWithProperty ("id", ranged->paramID).isValid())
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                              { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                                  nullptr);

    apvts.replaceState (tree);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PhaserProcessor();
}
