// Cost of every effect node, built through the factory as the effect-unit engine builds it:
// 48 kHz, 512-sample stereo blocks of noise, the type's default knobs. The counter
// "realtime_factor" is seconds of audio processed per CPU second.

#include <benchmark/benchmark.h>

#include "fxnodes/EffectNodeFactory.h"
#include "fxnodes/EffectType.h"
#include "fxnodes/EffectTypeTable.h"

using namespace mbfx::nodes;

namespace
{
    constexpr double benchSampleRate = 48000.0;
    constexpr int benchBlockSize = 512;
    constexpr int noiseBlocks = 64; // distinct noise blocks cycled through, so input varies

    void BM_FxNode (benchmark::State& state)
    {
        const auto type = effectTypeOf ((int) state.range (0));
        juce::SharedResourcePointer<EffectTypeTable> table;

        auto node = createEffectNode (type);
        node->prepare ({ benchSampleRate, (juce::uint32) benchBlockSize, 2 });
        node->setLfoTempo (120.0f);
        node->reset();

        FxNodeParams params;
        for (int k = 0; k < 4; ++k)
            params.knob (k).store (table->defaultValues[numberOf (type)][k]);

        juce::AudioBuffer<float> noise (2, benchBlockSize * noiseBlocks);
        juce::Random random (42);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        juce::AudioBuffer<float> io (2, benchBlockSize);
        juce::AudioBuffer<float> lanes (6, benchBlockSize);
        lanes.clear();
        const bool laneActive[5] = { false, false, false, false, false };
        const auto laneBlock = juce::dsp::AudioBlock<float> (lanes);

        int blockIndex = 0;
        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                io.copyFrom (ch, 0, noise, ch, (blockIndex % noiseBlocks) * benchBlockSize, benchBlockSize);
            ++blockIndex;

            juce::dsp::AudioBlock<float> block (io);
            juce::dsp::ProcessContextReplacing<float> context (block);
            node->process (context, laneBlock, params, laneActive, benchBlockSize);
            benchmark::DoNotOptimize (io.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        // The same counters as the plug-in cases: the CSV report needs every counter in every run.
        state.SetLabel (EffectTypeTable::getTypeName (numberOf (type)).toStdString());
        const double audioSeconds = (double) state.iterations() * benchBlockSize / benchSampleRate;
        state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
        state.counters["ms_per_s"] = benchmark::Counter (audioSeconds / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (BM_FxNode)->DenseRange (0, numEffectTypes - 1)->Unit (benchmark::kMicrosecond);
