// Counts heap allocations made on the calling thread while a block is processed.
#include "ProcessorFixture.h"
#include "dsp/ParameterIds.h"
#include <new>

namespace
{
    thread_local bool counting = false;
    thread_local long allocations = 0;
}

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// The non-throwing forms too (std::stable_sort takes its buffer with them): otherwise the
// library's own would allocate what the replacements above free.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return operator new (size); }
    catch (...) { return nullptr; }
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

    auto processCounted = [&] (int block)
    {
        auto in = signals::sine (256, 330.0, 48000.0, 0.5f, 3);
        buffer.makeCopyOf (in, true);
        EXPECT_EQ (countAllocations ([&] { proc->processBlock (buffer, midi); }), 0) << "block " << block;
    };

    using Ids = mbfx::dsp::ParameterIds;
    for (int band = 0; band < Ids::numBands; ++band)
        setParam (*proc, Ids::unitControl (band, 0, Ids::UnitControl::effectType), 22.0f);

    // Fade-out until the node is handed to the message thread (the audio thread asks for the
    // rebuild timer), the rebuild itself, then the fade-in.
    int block = 0;
    while (unit.isReady() && block < 200)
        processCounted (block++);
    ASSERT_FALSE (unit.isReady());
    ASSERT_TRUE (waitUntil ([&] { return unit.isReady(); },
                            [&]
                            {
                                processCounted (block++);
                                pumpMessages (2);
                            }));
    for (int i = 0; i < 40; ++i)
        processCounted (block++);
}
