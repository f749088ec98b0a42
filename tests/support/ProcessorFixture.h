#pragma once

#include <gtest/gtest.h>
#include "shell/PluginProcessor.h"
#include "TestHelpers.h"

namespace testing_support
{
    // Sets a parameter by its ID from a plain value, as an editor control does.
    inline void setParam (mbfx::shell::PluginProcessor& p, const juce::String& id, float plain)
    {
        const int index = p.parameterIds.indexOf (id);
        jassert (index >= 0);
        p.setParameterValue (index, plain);
    }

    // A host's change: straight to the parameter, on the calling thread, as the plug-in
    // wrappers deliver it.
    inline void hostSet (mbfx::shell::PluginProcessor& p, const juce::String& id, float plain)
    {
        auto* param = p.getValueTreeState()->getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    inline float getParam (mbfx::shell::PluginProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState()->getRawParameterValue (id)->load();
    }

    // Runs a stereo block (plus an optional mono side-chain) through the processor.
    inline void processStereo (mbfx::shell::PluginProcessor& p, juce::AudioBuffer<float>& stereo, const float* sideChain = nullptr)
    {
        const int n = stereo.getNumSamples();
        juce::AudioBuffer<float> buffer (3, n);
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, stereo, ch, 0, n);
        if (sideChain != nullptr)
            buffer.copyFrom (2, 0, sideChain, n);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            stereo.copyFrom (ch, 0, buffer, ch, 0, n);
    }

    inline std::unique_ptr<mbfx::shell::PluginProcessor> makePrepared (double sampleRate = 44100.0, int blockSize = 512)
    {
        auto p = std::make_unique<mbfx::shell::PluginProcessor>();
        // setPlayConfigDetails would switch the side-chain bus off.
        p->setRateAndBufferSizeDetails (sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    struct ProcessorTest : public ::testing::Test
    {
        std::unique_ptr<mbfx::shell::PluginProcessor> proc = makePrepared();
    };
}
