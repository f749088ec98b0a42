// Cost of the whole plug-in's processBlock: 48 kHz, 512-sample stereo blocks of noise with a
// silent side-chain. The counter "realtime_factor" is seconds of audio processed per CPU second.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include "shell/Zuzuroze2_freeAudioProcessor.h"

namespace
{
    constexpr double benchSampleRate = 48000.0;
    constexpr int benchBlockSize = 512;
    constexpr int noiseBlocks = 64;

    // The processor needs the framework's message manager; its settings file goes to a private
    // home, never the user's.
    void ensureFramework()
    {
        static const bool ready = []
        {
            const auto home = juce::File::createTempFile ("vo-bench-home");
            home.createDirectory();
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            // Kept alive until the process ends: shutting the framework down from a static
            // destructor would run after parts of it are gone.
            new juce::ScopedJuceInitialiser_GUI();
            return true;
        }();
        juce::ignoreUnused (ready);
    }

    void setParam (Zuzuroze2_freeAudioProcessor& p, const juce::String& id, float plain)
    {
        p.setParameterValue (p.parameterIds.indexOf (id), plain);
    }

    void runPlugin (benchmark::State& state, const std::function<void (Zuzuroze2_freeAudioProcessor&)>& setUp)
    {
        ensureFramework();
        auto proc = std::make_unique<Zuzuroze2_freeAudioProcessor>();
        setUp (*proc);
        proc->setRateAndBufferSizeDetails (benchSampleRate, benchBlockSize);
        proc->prepareToPlay (benchSampleRate, benchBlockSize);

        juce::AudioBuffer<float> noise (2, benchBlockSize * noiseBlocks);
        juce::Random random (42);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        juce::AudioBuffer<float> io (3, benchBlockSize);
        juce::MidiBuffer midi;
        int blockIndex = 0;
        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                io.copyFrom (ch, 0, noise, ch, (blockIndex % noiseBlocks) * benchBlockSize, benchBlockSize);
            io.clear (2, 0, benchBlockSize);
            ++blockIndex;

            proc->processBlock (io, midi);
            benchmark::DoNotOptimize (io.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        state.counters["realtime_factor"] = benchmark::Counter (
            (double) state.iterations() * benchBlockSize / benchSampleRate, benchmark::Counter::kIsRate);
    }

    void BM_PluginDefaultPatch (benchmark::State& state)
    {
        runPlugin (state, [] (Zuzuroze2_freeAudioProcessor&) {});
    }

    // Every band control engaged (gains, width matrix, pan) around pass-through units, plus the
    // master gains and pan.
    void BM_PluginAllBandsActive (benchmark::State& state)
    {
        runPlugin (state, [] (Zuzuroze2_freeAudioProcessor& p)
        {
            for (const char* band : { "low", "mid", "high" })
            {
                const juce::String b (band);
                setParam (p, b + "_bandctrl_in", 0.6f);
                setParam (p, b + "_bandctrl_wid", 0.7f);
                setParam (p, b + "_bandctrl_pan", 0.4f);
                setParam (p, b + "_bandctrl_out", 0.45f);
                setParam (p, b + "_unit1_slider", 0.7f);
            }
            setParam (p, "master_bandctrl_in", 0.55f);
            setParam (p, "master_bandctrl_pan", 0.45f);
            setParam (p, "master_bandctrl_out", 0.55f);
        });
    }
}

BENCHMARK (BM_PluginDefaultPatch);
BENCHMARK (BM_PluginAllBandsActive);
