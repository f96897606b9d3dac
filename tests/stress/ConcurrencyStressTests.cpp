// The processor under load from two threads, as in a host: an audio thread runs processBlock
// without pause while the message thread moves parameters, selects programs, saves and
// restores state, and opens, paints and closes editors. Run under ThreadSanitizer, any data
// race between the two threads fails the run.

#include "support/TestSupport.h"
#include "ui/MeterComponent.h"

#include <thread>

namespace
{
    class AudioThread
    {
    public:
        explicit AudioThread (PhaserProcessor& p) : processor (p)
        {
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread() { stop(); }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        int blocks() const noexcept { return blockCount; }
        bool allFinite() const noexcept { return finite; }

    private:
        void run()
        {
            const auto input = kiv::test::noise (2, 256, 0.8f);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            while (running)
            {
                buffer.makeCopyOf (input, true);
                {
                    // The framework holds this lock around every processBlock call.
                    const juce::ScopedLock lock (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            finite = false;

                ++blockCount;
            }
        }

        PhaserProcessor& processor;
        std::atomic<bool> running { true }, finite { true };
        std::atomic<int> blockCount { 0 };
        std::thread thread;
    };

    // One editor's life: built, painted, its meters ticked, then closed.
    void openPaintAndClose (PhaserProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        for (auto* child : editor->getChildren())
            if (auto* meter = dynamic_cast<kiv::ui::MeterComponent*> (child))
                static_cast<juce::Timer&> (*meter).timerCallback();

        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (snapshot.getWidth(), 750);
    }
}

TEST (ConcurrencyStress, MessageThreadWorkRacesNothingWithTheAudioThread)
{
    auto processor = kiv::test::preparedProcessor (48000.0, 256);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    juce::Random random (7);

    AudioThread audio (*processor);
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    int rounds = 0;

    while (juce::Time::getMillisecondCounter() < deadline || audio.blocks() < 100)
    {
        for (const auto* id : kiv::test::allIDs)
            kiv::test::param (*processor, id).setValueNotifyingHost (random.nextFloat());

        processor->setCurrentProgram (random.nextInt (5));

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        const auto& blob = rounds % 2 == 0 ? saved : state;
        processor->setStateInformation (blob.getData(), (int) blob.getSize());

        if (rounds % 4 == 0)
            openPaintAndClose (*processor);

        ++rounds;
    }

    audio.stop();
    EXPECT_GT (rounds, 10);
    EXPECT_GT (audio.blocks(), 100);
    EXPECT_TRUE (audio.allFinite());
    EXPECT_TRUE (std::isfinite (processor->meterLevels.load (MeterLevels::output)));
}
