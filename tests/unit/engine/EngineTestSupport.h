/*
 * Shared helpers for the engine tests. ProbeNode is a pass-through effect node that counts its
 * prepare, reset and process calls and keeps what the last process call was given. The free
 * helpers build process specs, constant stereo buffers and knob positions, and run a whole buffer
 * through an EffectUnit.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <functional>

#include "engine/EffectUnit.h"
#include "fxnodes/EffectNode.h"
#include "Measure.h"
#include "TestHelpers.h"

namespace engine_test
{
    // Pass-through node that records how the unit drives it.
    struct ProbeNode : public mbfx::nodes::EffectNode
    {
        void prepare (const juce::dsp::ProcessSpec& s) override
        {
            spec = s;
            ++prepares;
        }
        void reset() override { ++resets; }
        void process (juce::dsp::ProcessContextReplacing<float>&, const juce::dsp::AudioBlock<float>& lanes,
                      const mbfx::nodes::FxNodeParams& p, const bool active[5], int numSamples) override
        {
            ++processes;
            lastNumSamples = numSamples;
            lastKnob1 = p.knob (0).load();
            for (int k = 0; k < 5; ++k)
            {
                laneActive[k] = active[k];
                // Inactive lanes record 0 instead of a peak, so a value from an earlier block
                // never survives a lane switching off.
                laneMax[k] = active[k] ? laneMaximum (lanes, k, numSamples) : 0.0f;
            }
        }

        int prepares = 0, resets = 0, processes = 0, lastNumSamples = 0;
        // Starts at -1 so a test can tell that process never ran.
        float lastKnob1 = -1.0f;
        bool laneActive[5] {};
        float laneMax[5] {};
    };

    inline juce::dsp::ProcessSpec makeSpec (double rate, int block, int channels = 2)
    {
        return { rate, (juce::uint32) block, (juce::uint32) channels };
    }

    // Stereo block of constants, left and right.
    inline juce::AudioBuffer<float> constant (int n, float left = 1.0f, float right = -0.5f)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            b.setSample (0, i, left);
            b.setSample (1, i, right);
        }
        return b;
    }

    // The whole buffer goes through as one block, so the unit sees all of io's samples in a single
    // call.
    inline void processUnit (mbfx::engine::EffectUnit& unit, juce::AudioBuffer<float>& io)
    {
        juce::dsp::AudioBlock<float> block (io);
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Knob position that selects row `index` of the 27-row synced-rate table.
    inline float syncRow (int index) { return ((float) index + 0.5f) / 26.9999f; }

    using testing_support::pumpUntil;
}
