// Cost of the whole plug-in's processBlock: 48 kHz, 512-sample stereo blocks of noise with a
// silent side-chain. The counter "realtime_factor" is seconds of audio processed per CPU second.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include "shell/PluginProcessor.h"
#include "dsp/ParameterIds.h"

using namespace mbfx::shell;
using Ids = mbfx::dsp::ParameterIds;
using Band = Ids::BandControl;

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

    void setParam (PluginProcessor& p, const juce::String& id, float plain)
    {
        p.setParameterValue (p.parameterIds.indexOf (id), plain);
    }

    void runPlugin (benchmark::State& state, const std::function<void (PluginProcessor&)>& setUp)
    {
        ensureFramework();
        auto proc = std::make_unique<PluginProcessor>();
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
        runPlugin (state, [] (PluginProcessor&) {});
    }

    // Every band control engaged (gains, width matrix, pan) around pass-through units, plus the
    // master gains and pan.
    void BM_PluginAllBandsActive (benchmark::State& state)
    {
        runPlugin (state, [] (PluginProcessor& p)
        {
            for (int band = 0; band < Ids::numBands; ++band)
            {
                setParam (p, Ids::bandControl (band, Band::input), 0.6f);
                setParam (p, Ids::bandControl (band, Band::width), 0.7f);
                setParam (p, Ids::bandControl (band, Band::pan), 0.4f);
                setParam (p, Ids::bandControl (band, Band::output), 0.45f);
                setParam (p, Ids::unitControl (band, 0, Ids::UnitControl::slider), 0.7f);
            }
            setParam (p, Ids::bandControl (Ids::masterBand, Band::input), 0.55f);
            setParam (p, Ids::bandControl (Ids::masterBand, Band::pan), 0.45f);
            setParam (p, Ids::bandControl (Ids::masterBand, Band::output), 0.55f);
        });
    }

    // The default patch with the master look-ahead limiter on.
    void BM_PluginLimiterOn (benchmark::State& state)
    {
        runPlugin (state, [] (PluginProcessor& p)
        {
            setParam (p, Ids::bandControl (Ids::masterBand, Band::limit), 1.0f);
        });
    }

    // The limiter on, LFO 1 (with jitter, smoothing and saturation) on every band's mix and
    // knob 1, envelope follower 1 (with its pre-filters, delay and post-smoothing) on every
    // band's knob 2 and second mix slot.
    void BM_PluginModulationActive (benchmark::State& state)
    {
        runPlugin (state, [] (PluginProcessor& p)
        {
            using Lfo = Ids::LfoControl;
            using Env = Ids::EnvelopeControl;
            setParam (p, Ids::bandControl (Ids::masterBand, Band::limit), 1.0f);
            setParam (p, Ids::lfo (0, Lfo::rate), 0.7f);
            setParam (p, Ids::lfo (0, Lfo::jitter), 0.4f);
            setParam (p, Ids::lfo (0, Lfo::smooth), 0.3f);
            setParam (p, Ids::lfo (0, Lfo::saturate), 1.0f);
            setParam (p, Ids::envelopeFollower (0, Env::highpass), 0.3f);
            setParam (p, Ids::envelopeFollower (0, Env::lowpass), 0.7f);
            setParam (p, Ids::envelopeFollower (0, Env::delay), 0.2f);
            setParam (p, Ids::envelopeFollower (0, Env::smooth), 0.5f);

            // Source 1 is LFO 1, source 5 envelope follower 1.
            struct Slot { int lane, slot; float source, depth; };
            for (int band = 0; band < Ids::numBands; ++band)
                for (auto s : { Slot { 1, 1, 1.0f, 0.8f }, Slot { 2, 1, 5.0f, 0.3f }, Slot { 5, 1, 1.0f, 0.9f }, Slot { 5, 2, 5.0f, 0.2f } })
                {
                    setParam (p, Ids::modSource (band, 0, s.lane, s.slot), s.source);
                    setParam (p, Ids::modDepth (band, 0, s.lane, s.slot), s.depth);
                }
        });
    }
}

BENCHMARK (BM_PluginDefaultPatch);
BENCHMARK (BM_PluginAllBandsActive);
BENCHMARK (BM_PluginLimiterOn);
BENCHMARK (BM_PluginModulationActive);
