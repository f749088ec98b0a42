#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The Windows test host runs in a Wine prefix of its own for each run, so the settings and
// documents folders the plug-in uses are private to the run already.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
