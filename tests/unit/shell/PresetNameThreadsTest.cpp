#include "ProcessorFixture.h"

#include <atomic>
#include <thread>

// The preset name is set by state loads on a host's thread while the editor reads it, and adds
// and removes its listener, on the message thread (run under ThreadSanitizer by test.sh).
TEST (ProcessorPresetName, SetOnAHostThreadReachesTheEditorsValueOnTheMessageThread)
{
    auto processor = testing_support::makePrepared();

    struct Counter : juce::Value::Listener
    {
        void valueChanged (juce::Value&) override { ++calls; }
        int calls = 0;
    } counter;

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i <= 200; ++i)
            processor->setPresetName ("host " + juce::String (i));
        done.store (true);
    });

    // The editor opening and closing: a value referring to the processor's, with a listener.
    while (! done.load())
    {
        juce::Value shown;
        shown.referTo (processor->presetName);
        shown.addListener (&counter);
        EXPECT_TRUE (shown.toString().startsWith ("Preset") || shown.toString().startsWith ("host "));
        testing_support::pumpMessages (1);
        shown.removeListener (&counter);
    }
    host.join();

    juce::Value shown;
    shown.referTo (processor->presetName);
    shown.addListener (&counter);
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return shown.toString() == "host 200"; }));
    processor->setPresetName ("last");
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return counter.calls > 0 && shown.toString() == "last"; }));
    shown.removeListener (&counter);
}
