#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

namespace testing_support
{
    // The body of a test program's main: runs every test with the framework initialised and
    // with HOME pointing at a private folder, so that settings files and documents never reach
    // the user's own.
    inline int runAllTestsInPrivateHome (int argc, char** argv)
    {
        ::testing::InitGoogleTest (&argc, argv);

        const auto home = juce::File::createTempFile ("vo-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        int result = 0;
        {
            juce::ScopedJuceInitialiser_GUI juce;
            result = RUN_ALL_TESTS();
        }
        home.deleteRecursively();
        return result;
    }
}
