// Counts heap allocations made on the calling thread while a block is processed (and the bytes
// asked, which the parser tests in FrameworkParsersTest.cpp count).
#include "ProcessorFixture.h"
#include "core/ParameterIds.h"
#include <new>
#include <thread>
#include <vector>

namespace
{
    thread_local bool counting = false;
    thread_local long allocations = 0;
    thread_local std::size_t allocatedBytes = 0;
}

void* operator new (std::size_t size)
{
    if (counting)
    {
        ++allocations;
        allocatedBytes += size;
    }
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// They free what the operator new above took with malloc; GCC, inlining them where a new'd
// object dies, takes that for a free of memory that operator new gave.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

// The non-throwing forms too (std::stable_sort takes its buffer with them): otherwise the
// library's own would allocate what the replacements above free.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace testing_support
{
    long countAllocations (const std::function<void()>& f)
    {
        allocations = 0;
        counting = true;
        f();
        counting = false;
        return allocations;
    }

    // The bytes asked of operator new on this thread while f runs.
    std::size_t countAllocatedBytes (const std::function<void()>& f)
    {
        allocatedBytes = 0;
        counting = true;
        f();
        counting = false;
        return allocatedBytes;
    }
}

using namespace testing_support;

TEST (ProcessBlockAllocation, ProcessingAllocatesNothing)
{
    auto proc = makePrepared (48000.0, 512);
    setParam (*proc, "master_bandctrl_lim", 1);
    juce::AudioBuffer<float> buffer (3, 512);
    juce::MidiBuffer midi;

    for (int bypass = 0; bypass < 2; ++bypass)
    {
        setParam (*proc, "master_bandctrl_byp", (float) bypass);
        for (int block = 0; block < 50; ++block)
        {
            auto in = signals::sine (512, 220.0 * (block + 1), 48000.0, 0.7f, 3);
            buffer.makeCopyOf (in, true);
            EXPECT_EQ (countAllocations ([&] { proc->processBlock (buffer, midi); }), 0) << "block " << block;
        }
    }
}

TEST (ProcessBlockAllocation, EffectTypeChangeAllocatesNothingOnTheAudioThread)
{
    auto proc = makePrepared (48000.0, 256);
    juce::AudioBuffer<float> buffer (3, 256);
    juce::MidiBuffer midi;
    auto& unit = *proc->getEngine().getBandEngine (1)->getUnit (0);

    auto processCounted = [&] (int block) {
        auto in = signals::sine (256, 330.0, 48000.0, 0.5f, 3);
        buffer.makeCopyOf (in, true);
        EXPECT_EQ (countAllocations ([&] { proc->processBlock (buffer, midi); }), 0) << "block " << block;
    };

    using ParamIds = mbfx::core::ParameterIds;
    for (int band = 0; band < ParamIds::numBands; ++band)
        setParam (*proc, ParamIds::unitControl (band, 0, ParamIds::UnitControl::effectType), 22.0f);

    // Fade-out until the node is handed to the message thread (the audio thread asks for the
    // rebuild timer), the rebuild itself, then the fade-in.
    int block = 0;
    while (unit.isReady() && block < 200)
        processCounted (block++);
    ASSERT_FALSE (unit.isReady());
    ASSERT_TRUE (waitUntil ([&] { return unit.isReady(); },
                            [&] {
                                processCounted (block++);
                                pumpMessages (2);
                            }));
    for (int i = 0; i < 40; ++i)
        processCounted (block++);
}

// Hosts deliver automation on their audio thread. What the processor does with a change there
// (queueing a mute or solo rule, asking for timers, storing the value for the engine or a
// modulation record) allocates nothing; mute and solo changes from several such threads at once
// go into the rule queue without a lock (ProcessorThreads runs them under ThreadSanitizer).
TEST (ProcessorAudioThread, ParameterChangesOnAPlainThreadAllocateNothing)
{
    auto proc = makePrepared (48000.0, 256);
    using ParamIds = mbfx::core::ParameterIds;
    const juce::String ids[] = {
        ParamIds::bandControl (0, ParamIds::BandControl::mute),
        ParamIds::bandControl (1, ParamIds::BandControl::solo),
        ParamIds::bandControl (2, ParamIds::BandControl::input),
        ParamIds::bandControl (ParamIds::masterBand, ParamIds::BandControl::bypass),
        ParamIds::bandControl (ParamIds::masterBand, ParamIds::BandControl::limit),
        ParamIds::unitControl (1, 2, ParamIds::UnitControl::knob1),
        ParamIds::unitControl (0, 0, ParamIds::UnitControl::effectType),
        ParamIds::modAssignment (0, 1, 0),
    };

    std::thread audio ([&] {
        for (const auto& id : ids)
            for (const float value : { 1.0f, 0.0f })
                EXPECT_EQ (countAllocations ([&] { proc->parameterChanged (id, value); }), 0) << id;
    });
    audio.join();
}

// The host hears of a new latency from the message thread only: telling it takes the framework's
// listener lock, and the plug-in wrappers' listeners post a message, which allocates (as this
// test's listener does). The audio thread switches the limiter on and off and processes the one
// block after the switch without allocating or calling a listener; the message loop then sets
// the latency, which a host reads after the notification, with no further block.
TEST (ProcessorAudioThread, ALimiterToggleLeavesTheLatencyToTheMessageThread)
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        struct Call
        {
            std::thread::id thread;
            int latency;
        };

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                calls.push_back ({ std::this_thread::get_id(), p->getLatencySamples() });
        }

        std::vector<Call> calls;
    };

    auto proc = makePrepared (44100.0, 64);
    LatencyListener listener;
    proc->addListener (&listener);
    const auto messageThread = std::this_thread::get_id();

    // 44 samples: the limiter's look-ahead at 44.1 kHz.
    struct Step
    {
        float limiter;
        int before, after;
    };
    for (const auto& step : { Step { 1.0f, 0, 44 }, Step { 0.0f, 44, 0 } })
    {
        std::thread audio ([&] {
            hostSet (*proc, "master_bandctrl_lim", step.limiter);
            juce::AudioBuffer<float> buffer (3, 64);
            juce::MidiBuffer midi;
            buffer.clear();
            EXPECT_EQ (countAllocations ([&] { proc->processBlock (buffer, midi); }), 0);
        });
        audio.join();

        EXPECT_TRUE (listener.calls.empty()) << "limiter " << step.limiter << ": the audio thread told the host";
        EXPECT_EQ (proc->getLatencySamples(), step.before);

        ASSERT_TRUE (pumpUntil ([&] { return proc->getLatencySamples() == step.after; })) << "limiter " << step.limiter;
        ASSERT_EQ (listener.calls.size(), 1u) << "limiter " << step.limiter;
        EXPECT_EQ (listener.calls[0].thread, messageThread);
        EXPECT_EQ (listener.calls[0].latency, step.after);
        listener.calls.clear();
    }
    proc->removeListener (&listener);
}
