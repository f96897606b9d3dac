#include "processor/PhaserProcessor.h"
#include "processor/StereoAllpassChains.h"
#include "processor/StateReader.h"
#include "ui/PhaserEditor.h"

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

juce::AudioProcessorEditor* PhaserProcessor::createEditor() { return new PhaserEditor (*this); }
bool PhaserProcessor::hasEditor() const { return true; }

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
    // Sine of the sweep at the given oscillator phase (cycles); the right channel's phase,
    // a quarter cycle ahead, may pass 1 and wraps here.
    float sweepSine (double phase) noexcept
    {
        if (phase >= 1.0)
            phase -= 1.0;

        return (float) std::sin (phase * juce::MathConstants<double>::twoPi);
    }

    // Sweep frequency in Hz for a sweep sine. The 200 Hz base is added twice, so the sweep
    // runs from 400 Hz to 400 + 3800 * depth Hz.
    float sweepFrequency (float sine, float depth) noexcept
    {
        return ((((sine * 0.5f) + 0.5f) * depth) * 3800.0f + 200.0f) + 200.0f;
    }

    // Allpass coefficient for a stage tuned to the sweep frequency. The frequency is held
    // below Nyquist: at very low sample rates the top of the sweep would otherwise reach
    // fs/2, where tan() leaves (0, inf) and the coefficient leaves the stable range (-1, 1).
    float allpassCoefficient (float frequency, double sampleRate) noexcept
    {
        const auto limited = std::min ((double) frequency, 0.45 * sampleRate);
        const auto t = std::tan ((limited * juce::MathConstants<double>::pi) / sampleRate);
        return (float) ((t - 1.0) / (t + 1.0));
    }

    double advancePhase (double phase, double increment, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
        }

        return phase;
    }
}

// The block runs in stretches between coefficient refreshes: a refresh falls on the sample on
// which the countdown (carried across blocks) reaches 0, from the phase before that sample's
// advance, and the samples up to the next refresh share its coefficients.
template <int stages>
void PhaserProcessor::processStereo (float* left, float* right, int numSamples) noexcept
{
    kiv::dsp::StereoAllpassChains<kiv::dsp::DefaultLanes, stages> chains (allpassStages, feedbackState);

    // Every stage of a chain shares the sweep frequency and the sample rate, so one tan per
    // channel serves all of its stages.
    const auto stageRate = allpassStages[0][0].sampleRate;
    const auto depth = depthAmount;
    const auto feedbackGain = feedbackAmount;
    const auto wet = mixAmount;
    const auto dry = 1.0f - mixAmount;
    auto phase = lfoPhase;
    auto countdown = coefficientCountdown;
    auto& ahead = coefficientsAhead;

    for (int done = 0; done < numSamples;)
    {
        // Every sample counts the countdown down first and refreshes when it reaches 0, so
        // at 1 or less this very sample refreshes; after it the countdown stands at 16.
        if (countdown <= 1)
        {
            if (ahead.phase != phase || ahead.depth != depth || ahead.sampleRate != stageRate)
                ahead = { phase, stageRate, depth,
                          allpassCoefficient (sweepFrequency (sweepSine (phase), depth), stageRate),
                          allpassCoefficient (sweepFrequency (sweepSine (phase + 0.25), depth), stageRate) };

            chains.setCoefficients (ahead.left, ahead.right);
            countdown = coefficientUpdateInterval + 1;
        }

        const auto run = std::min (countdown - 1, numSamples - done);
        const auto phaseAfterRun = advancePhase (phase, lfoIncrement, run);
        auto* l = left + done;
        auto* r = right + done;

        if (countdown - run <= 1 && run >= 4)
        {
            // A refresh follows this run: its four libm calls go between the run's quarters,
            // where they fill time in which the chains wait on their own long dependency chain,
            // instead of stalling the chains at the refresh.
            const int bounds[] = { 0, run / 4, run / 2, run - run / 4, run };
            const auto quarter = [&] (int i) {
                chains.process (l + bounds[i], r + bounds[i], bounds[i + 1] - bounds[i], feedbackGain, dry, wet);
            };

            const auto sineLeft = sweepSine (phaseAfterRun);
            quarter (0);
            const auto sineRight = sweepSine (phaseAfterRun + 0.25);
            quarter (1);
            const auto coefficientLeft = allpassCoefficient (sweepFrequency (sineLeft, depth), stageRate);
            quarter (2);
            const auto coefficientRight = allpassCoefficient (sweepFrequency (sineRight, depth), stageRate);
            quarter (3);
            ahead = { phaseAfterRun, stageRate, depth, coefficientLeft, coefficientRight };
        }
        else
        {
            chains.process (l, r, run, feedbackGain, dry, wet);
        }

        phase = phaseAfterRun;
        countdown -= run;
        done += run;
    }

    chains.storeTo (allpassStages, feedbackState);
    lfoPhase = phase;
    coefficientCountdown = countdown;
}

void PhaserProcessor::processStereo (float* left, float* right, int numSamples) noexcept
{
    switch (numStages)
    {
        case 2:  processStereo<2> (left, right, numSamples); break;
        case 3:  processStereo<3> (left, right, numSamples); break;
        case 4:  processStereo<4> (left, right, numSamples); break;
        case 5:  processStereo<5> (left, right, numSamples); break;
        case 6:  processStereo<6> (left, right, numSamples); break;
        case 7:  processStereo<7> (left, right, numSamples); break;
        default: processStereo<8> (left, right, numSamples); break;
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

    auto tree = StateReader::read (data, (size_t) sizeInBytes);

    if (! tree.isValid())
        return;

    // Children name parameters by their "id" as text, the rule the parameter state applies;
    // when several name one parameter, the parameter state keeps the last.
    const juce::Identifier idKey ("id"), valueKey ("value");

    // JUCE turns a NaN into text through an undefined cast to int, so a tree with a NaN id
    // cannot be matched against the parameters at all.
    for (const auto& child : tree)
        if (const auto* id = child.getPropertyPointer (idKey))
            if (id->isDouble() && std::isnan ((double) *id))
                return;
    const auto namesRead = StateReader::countNames (tree);
    auto namesAdded = 0;

    for (auto* param : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);

        if (ranged == nullptr)
            continue;

        juce::ValueTree kept;

        for (auto child : tree)
        {
            if (child.getProperty (idKey).toString() != ranged->paramID)
                continue;

            if (const auto* stored = child.getPropertyPointer (valueKey))
            {
                const auto number = (float) *stored;

                // Clamping cannot bring a NaN back into range: it would reach the parameter
                // and the audio as it is, so it counts as no value at all.
                if (std::isnan (number))
                    child.removeProperty (valueKey, nullptr);

                // Anything else is kept as the number the parameter state reads from it. The
                // parameter state writes a value back only when the parameter moves, and a
                // string that is not well-formed UTF-8 is saved re-encoded: read again, it
                // could give another number than the one the parameter took.
                else if (! (stored->isDouble() || stored->isInt() || stored->isInt64() || stored->isBool()))
                    child.setProperty (valueKey, number, nullptr);
            }

            kept = child;
        }

        if (kept.isValid())
        {
            // The parameter state writes the parameter's value into the child it keeps.
            if (! kept.hasProperty (valueKey))
                ++namesAdded;

            continue;
        }

        // The parameter state resets a parameter that no child names to its default; a partial
        // or foreign tree must leave it as it is, so it gets a child holding the value the
        // parameter state already has (exactly that value, so nothing is set or announced).
        tree.appendChild (juce::ValueTree ("PARAM", { { idKey, ranged->paramID },
                                                      { valueKey, apvts.getRawParameterValue (ranged->paramID)->load() } }),
                          nullptr);
        namesAdded += 3;
    }

    // Whatever is installed here is saved again later, and must then still be readable.
    if (namesRead + namesAdded > StateReader::maxNames)
        return;

    apvts.replaceState (tree);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PhaserProcessor();
}
