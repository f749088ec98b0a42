#include "ProcessorFixture.h"

using namespace mbfx::shell;

using namespace testing_support;

// Without a usable side-chain bus the engine still receives a one-channel block, silent.
TEST (ProcessorSideChain, MissingOrDisabledSideChainActsAsSilence)
{
    auto reference = makePrepared (44100.0, 256);

    PluginProcessor disabled;
    ASSERT_TRUE (disabled.getBus (true, 1)->enable (false));
    disabled.setRateAndBufferSizeDetails (44100.0, 256);
    disabled.prepareToPlay (44100.0, 256);
    ASSERT_EQ (disabled.getTotalNumInputChannels(), 2);

    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        auto in = signals::sine (256, 300.0 * (block + 1), 44100.0, 0.5f, 2);

        auto withSilentSideChain = in;
        processStereo (*reference, withSilentSideChain);

        // The host hands the processor only the two main channels.
        juce::AudioBuffer<float> twoChannels (in);
        disabled.processBlock (twoChannels, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (twoChannels.getSample (ch, i), withSilentSideChain.getSample (ch, i)) << "block " << block;
    }
}
