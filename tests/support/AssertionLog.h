#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace testing_support
{
    // Counts the framework's assertion failures while it lives: test builds log them
    // (VO_ASSERTIONS) through the current logger. Other messages go to the debug output.
    class AssertionLog : private juce::Logger
    {
    public:
        AssertionLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
        ~AssertionLog() override { juce::Logger::setCurrentLogger (previous); }

        int failures() const { return count.load(); }

    private:
        void logMessage (const juce::String& message) override
        {
            if (message.startsWith ("JUCE Assertion failure"))
                ++count;
            else
                juce::Logger::outputDebugString (message);
        }

        juce::Logger* const previous;
        std::atomic<int> count { 0 };
    };
}
