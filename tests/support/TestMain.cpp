// GoogleTest's main inside a JUCE scope: the main thread becomes JUCE's message thread, as
// in a host, so parameter attachments, timers and plug-in instances behave as they do there.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
