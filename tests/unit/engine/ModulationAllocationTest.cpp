// The modulation engines, the limiter and the equaliser allocate nothing while they process.
#include <gtest/gtest.h>

#include "engine/modulation/LfoEngine.h"
#include "engine/modulation/MacroEngine.h"
#include "engine/modulation/EnvelopeFollower.h"
#include "engine/LookAheadLimiter.h"
#include "engine/ThreeBandEqualiser.h"
#include "TestHelpers.h"
#include <functional>

using namespace mbfx::engine;
using namespace mbfx::engine::mod;

namespace testing_support
{
    // Counts the heap allocations made on this thread inside f (tests/unit/shell).
    long countAllocations (const std::function<void()>& f);
}

using testing_support::countAllocations;

// Each of the 64 blocks first changes parameters outside the counted region. The test then
// requires the processing inside the lambda to make zero heap allocations on this thread, and the
// block index is attached to any failure.
TEST (ModulationAllocation, ProcessingAllocatesNothing)
{
    // The spec is 48 kHz, 512-sample blocks and 2 channels. Every processor is prepared with it
    // before the loop, so sizing work in prepare is never counted.
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

    LfoParams lfoParams;
    // Unit index 0 here matches the "lfo_unit1" prefix that the loop passes to parameterChanged,
    // so those changes reach lfoParams.
    LfoEngine::buildParameterIds (lfoParams, 0);
    LfoEngine lfo (lfoParams, 0);
    lfo.prepare (spec);

    EnvelopeFollowerParams envParams;
    EnvelopeFollower::buildParameterIds (envParams, 0);
    EnvelopeFollower env (envParams, 0);
    env.prepare (spec);

    LookAheadLimiter limiter;
    limiter.prepare (spec);
    limiter.setAttack (0.001f);
    limiter.setRelease (0.01f);
    limiter.setThreshold (-0.1f);

    ThreeBandEqualiserParams eqParams;
    eqParams.on = true;
    // The equaliser is given the address of eqParams. The loop then edits eqParams fields
    // directly, with no setter call on eq.
    ThreeBandEqualiser eq (&eqParams);
    eq.prepare (spec);

    float macros[4] { 0.2f, 0.4f, 0.6f, 0.8f };
    MacroEngine macro (macros);
    macro.prepare (spec);

    // There are four modulation channels. Channel 0 takes the LFO output and channel 1 the
    // envelope output, and the whole four-channel block is passed to macro.process.
    juce::AudioBuffer<float> modChannels (4, 512);
    juce::dsp::AudioBlock<float> modBlock (modChannels);
    auto lfoOut = modBlock.getSingleChannelBlock (0);
    auto envOut = modBlock.getSingleChannelBlock (1);

    // Block-index moduli pick the values. For example, block 13 gives wave 5, sync 1, jitter 0.5,
    // smooth 0.3, invert 1 and saturation 0. Because the periods differ, the 64 blocks visit many
    // combinations.
    for (int block = 0; block < 64; ++block)
    {
        // Walk through the waves and switches while running.
        for (auto [suffix, value] : { std::pair { "_wave", (float) (block % 8) }, std::pair { "_sync", (float) (block % 2) },
                                      std::pair { "_jit", (block % 3) * 0.5f }, std::pair { "_smth", (block % 4) * 0.3f },
                                      std::pair { "_inv", (float) (block % 2) }, std::pair { "_sat", (float) ((block / 2) % 2) } })
            LfoEngine::parameterChanged (lfoParams, juce::String ("lfo_unit1") + suffix, value);
        envParams.setField (EnvelopeFollowerParams::Field::sideChain, (float) (block % 2));
        envParams.setField (EnvelopeFollowerParams::Field::lowpass, (block % 5) * 0.25f);
        envParams.setField (EnvelopeFollowerParams::Field::delay, (block % 3) * 0.4f);
        eqParams.midGain = (block % 7) / 6.0f;
        // The equaliser is on for blocks 0-15 and 32-47 and off for 16-31 and 48-63, so it is
        // switched both ways during the run.
        eqParams.on = (block / 16) % 2 == 0;

        // The test signals are built outside the counted lambda, so their construction does not
        // count against the processors.
        auto main = signals::sine (512, 300.0, 48000.0, 1.5f, 2);
        auto side = signals::sine (512, 90.0, 48000.0, 0.5f, 1);
        juce::dsp::AudioBlock<float> mainBlock (main), sideBlock (side);

        // Odd blocks also change the tempo inside the counted region. The LFO's boolean argument
        // is true for two blocks and then false for two.
        EXPECT_EQ (countAllocations ([&] {
                       if (block % 2 == 1)
                           lfo.setTempo (100.0f + (float) block);
                       lfo.process (lfoOut, (float) block, block % 4 < 2, 512);
                       env.process (envOut, mainBlock, sideBlock, 0.0f, false, 512);
                       macro.process (modBlock, 0.0f, false, 512);
                       // The limiter and the equaliser work in place on mainBlock, after
                       // env.process has read it as its main input.
                       limiter.process (juce::dsp::ProcessContextReplacing<float> (mainBlock), 512);
                       eq.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));
                       // Blocks 15, 31, 47 and 63 reset the limiter, so reset() is also held to
                       // zero allocations.
                       if (block % 16 == 15)
                           limiter.reset();
                   }),
                   0)
            << "block " << block;
    }
}
