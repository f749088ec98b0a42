// Cost of the whole plug-in's processBlock: 48 kHz stereo blocks of noise (512 samples unless a
// case says otherwise) with a silent side-chain. The counter "realtime_factor" is seconds of audio
// processed per CPU second, "ms_per_s" its inverse in milliseconds of CPU per second of audio: the
// unit in which scripts/bench.sh subtracts one case from another.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include "shell/PluginProcessor.h"
#include "core/ParameterIds.h"

using namespace mbfx::shell;
using Ids = mbfx::core::ParameterIds;
using Band = Ids::BandControl;

namespace
{
    constexpr double benchSampleRate = 48000.0;
    constexpr int defaultBlockSize = 512;
    constexpr int noiseSamples = 512 * 64; // cycled through, so the input varies

    // The processor needs the framework's message manager; its settings file goes to a private
    // home, never the user's.
    void ensureFramework()
    {
        static const bool ready = [] {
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

    void runPlugin (benchmark::State& state, const std::function<void (PluginProcessor&)>& setUp,
                    int blockSize = defaultBlockSize)
    {
        ensureFramework();
        auto proc = std::make_unique<PluginProcessor>();
        // Set before prepareToPlay, which builds the units' nodes of the requested types at once
        // (a type change while playing waits for the message thread).
        setUp (*proc);
        proc->setRateAndBufferSizeDetails (benchSampleRate, blockSize);
        proc->prepareToPlay (benchSampleRate, blockSize);

        juce::AudioBuffer<float> noise (2, noiseSamples);
        juce::Random random (42);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        juce::AudioBuffer<float> io (3, blockSize);
        juce::MidiBuffer midi;
        int position = 0;
        for (auto _ : state)
        {
            if (position + blockSize > noiseSamples)
                position = 0;
            for (int ch = 0; ch < 2; ++ch)
                io.copyFrom (ch, 0, noise, ch, position, blockSize);
            io.clear (2, 0, blockSize);
            position += blockSize;

            proc->processBlock (io, midi);
            benchmark::DoNotOptimize (io.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        const double audioSeconds = (double) state.iterations() * blockSize / benchSampleRate;
        state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
        state.counters["ms_per_s"] = benchmark::Counter (audioSeconds / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void BM_PluginDefaultPatch (benchmark::State& state)
    {
        runPlugin (state, [] (PluginProcessor&) {});
    }

    // Every band control engaged (gains, width matrix, pan) around pass-through units, plus the
    // master gains and pan.
    void BM_PluginAllBandsActive (benchmark::State& state)
    {
        runPlugin (state, [] (PluginProcessor& p) {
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
        runPlugin (state, [] (PluginProcessor& p) {
            setParam (p, Ids::bandControl (Ids::masterBand, Band::limit), 1.0f);
        });
    }

    // The limiter on, LFO 1 (with jitter, smoothing and saturation) on every band's mix and
    // knob 1, envelope follower 1 (with its pre-filters, delay and post-smoothing) on every
    // band's knob 2 and second mix slot.
    void BM_PluginModulationActive (benchmark::State& state)
    {
        runPlugin (state, [] (PluginProcessor& p) {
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
            struct Slot
            {
                int lane, slot;
                float source, depth;
            };
            for (int band = 0; band < Ids::numBands; ++band)
                for (auto s : { Slot { 1, 1, 1.0f, 0.8f }, Slot { 2, 1, 5.0f, 0.3f }, Slot { 5, 1, 1.0f, 0.9f }, Slot { 5, 2, 5.0f, 0.2f } })
                {
                    setParam (p, Ids::modSource (band, 0, s.lane, s.slot), s.source);
                    setParam (p, Ids::modDepth (band, 0, s.lane, s.slot), s.depth);
                }
        });
    }

    // The default patch at the host block size given as the argument: per-block work shows as a
    // cost per second that grows as the blocks get shorter.
    void BM_PluginDefaultPatchBlockSize (benchmark::State& state)
    {
        runPlugin (
            state, [] (PluginProcessor&) {}, (int) state.range (0));
    }

    // The default patch with the effect type given as the argument on the low band's first unit;
    // minus BM_PluginDefaultPatch, the type's own cost inside the plug-in.
    void BM_PluginTypeOnLowUnit (benchmark::State& state)
    {
        const auto type = (float) state.range (0);
        runPlugin (state, [type] (PluginProcessor& p) { setParam (p, Ids::unitControl (0, 0, Ids::UnitControl::effectType), type); });
    }

    // Reverb on the low band, pitch shifter on the mid band, chorus on the high band, the limiter
    // on, LFO 1 and envelope follower 1 both assigned to the low unit's first knob; the argument
    // is the block size.
    void heavyPatch (PluginProcessor& p)
    {
        setParam (p, Ids::unitControl (0, 0, Ids::UnitControl::effectType), 22.0f);
        setParam (p, Ids::unitControl (1, 0, Ids::UnitControl::effectType), 14.0f);
        setParam (p, Ids::unitControl (2, 0, Ids::UnitControl::effectType), 10.0f);
        setParam (p, Ids::bandControl (Ids::masterBand, Band::limit), 1.0f);
        setParam (p, Ids::modSource (0, 0, 1, 1), 1.0f);
        setParam (p, Ids::modDepth (0, 0, 1, 1), 0.75f);
        setParam (p, Ids::modSource (0, 0, 1, 2), 5.0f);
        setParam (p, Ids::modDepth (0, 0, 1, 2), 0.75f);
    }

    void BM_PluginHeavyPatch (benchmark::State& state)
    {
        runPlugin (state, heavyPatch, (int) state.range (0));
    }
}

BENCHMARK (BM_PluginDefaultPatch);
BENCHMARK (BM_PluginAllBandsActive);
BENCHMARK (BM_PluginLimiterOn);
BENCHMARK (BM_PluginModulationActive);
BENCHMARK (BM_PluginDefaultPatchBlockSize)->Arg (32)->Arg (64)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (BM_PluginTypeOnLowUnit)->DenseRange (1, 22);
BENCHMARK (BM_PluginHeavyPatch)->Arg (512)->Arg (32);
