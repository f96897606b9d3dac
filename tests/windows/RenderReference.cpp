// Writes the Linux build's render of the fixed input and settings of ReferenceRender.h, which
// the Windows build's tests under wine compare with the Windows module's output.
//
//   kiv_reference_render OUTPUT_FILE

#include "processor/PhaserProcessor.h"
#include "windows/ReferenceRender.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    // As the VST3 binding drives it: stereo, prepared, the host's normalised values set
    // before the first block, then fixed-size blocks.
    PhaserProcessor processor;
    processor.setPlayConfigDetails (kiv::render::numChannels, kiv::render::numChannels,
                                    kiv::render::sampleRate, kiv::render::blockSize);
    processor.prepareToPlay (kiv::render::sampleRate, kiv::render::blockSize);

    for (const auto& setting : kiv::render::settings)
    {
        auto* parameter = processor.apvts.getParameter (setting.parameterID);
        if (parameter == nullptr)
        {
            std::fprintf (stderr, "no parameter %s\n", setting.parameterID);
            return 1;
        }
        parameter->setValueNotifyingHost (setting.normalised);
    }

    const auto input = kiv::render::input();
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += kiv::render::blockSize)
    {
        const auto n = std::min (kiv::render::blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! kiv::render::write (file, input, output))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
