#pragma once

#include "EngineTestSupport.h"
#include "engine/MainEngine.h"
#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/SignalView.h"

namespace engine_test
{
    // A main engine with its six band meters, a signal view of type View and fifteen
    // assignment records, prepared for stereo blocks; `settings` (parameter ID, plain value)
    // reach the engine before the prepare.
    template<typename View = mbfx::gui::SignalView>
    struct MainEngineRig
    {
        using Settings = std::initializer_list<std::pair<const char*, float>>;

        explicit MainEngineRig (double rate, int block, Settings settings = {}) : blockSize (block)
        {
            mbfx::engine::mod::ModAssignments* recs[15];
            for (int i = 0; i < 15; ++i)
                recs[i] = &records[i];
            engine = std::make_unique<mbfx::engine::MainEngine> (&meters[0], &meters[1], &meters[2], &meters[3],
                                                                 &meters[4], &meters[5], &view, recs);
            for (auto [id, v] : settings)
                engine->parameterChanged (id, v);
            engine->prepare (makeSpec (rate, block));
            sideChain.setSize (1, block);
            sideChain.clear();
        }

        void run (juce::AudioBuffer<float>& io)
        {
            juce::dsp::AudioBlock<float> main (io), sc (sideChain);
            auto scBlock = sc.getSubBlock (0, (size_t) io.getNumSamples());
            engine->process (main, scBlock);
        }

        // Runs block `blockIndex` of a sine at freq (its phase counted at 44.1 kHz from block 0):
        // the left channel at `amplitude`, the right channel that times rightScale.
        juce::AudioBuffer<float> runSine (int blockIndex, float amplitude, float rightScale, double freq)
        {
            juce::AudioBuffer<float> io (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * (blockIndex * blockSize + i) / 44100.0);
                io.setSample (0, i, s);
                io.setSample (1, i, rightScale * s);
            }
            run (io);
            return io;
        }

        mbfx::engine::mod::ModAssignments records[15];
        mbfx::gui::LevelMeter meters[6];
        View view;
        std::unique_ptr<mbfx::engine::MainEngine> engine;
        juce::AudioBuffer<float> sideChain;
        int blockSize;
    };
}
