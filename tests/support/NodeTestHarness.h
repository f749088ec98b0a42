#pragma once

// Shared helpers for effect-node tests: build and prepare a node the way the effect-unit engine
// does, run it block by block on a stereo buffer with given controls and modulation lanes,
// make test signals, and sweep a node through sample rates, block sizes, inputs and controls
// to check that its output stays finite and bounded.

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fxnodes/EffectNodeFactory.h"
#include "fxnodes/EffectType.h"
#include "fxnodes/EffectNode.h"

#include "Measure.h"
#include "Signals.h"

namespace nodetest
{
    // The rate most node tests run at, and the nodes' fade-in length there: floor (0.3 fs).
    constexpr double kRate = 44100.0;
    constexpr int kFadeInSamples = 13230;

    constexpr int numLaneChannels = 6; // lanes 1..5 and a sixth channel the engine leaves alone

    // Generates lane k's value for an absolute sample index (from the start of the run).
    using LaneFunction = std::function<float (long long sampleIndex)>;

    //==============================================================================
    // Owns one node and runs it as the effect-unit engine does: prepare with the process spec, tempo
    // hand-over, transport record, reset before the first block, then process per block
    // with the current FxNodeParams, lanes and lane-active flags.
    class NodeRunner
    {
    public:
        NodeRunner (std::unique_ptr<mbfx::nodes::EffectNode> nodeToRun, double sampleRate, int maxBlockSize,
                    float tempo = 120.0f, const mbfx::core::TransportState* transport = nullptr)
            : lanes (numLaneChannels, juce::jmax (1, maxBlockSize)),
              node (std::move (nodeToRun)),
              maxBlock (juce::jmax (1, maxBlockSize))
        {
            lanes.clear();
            laneActive.fill (false);

            node->prepare ({ sampleRate, (juce::uint32) maxBlock, 2 });
            if (tempo > 0.0f)
                node->setLfoTempo (tempo);
            node->transport = transport;
            node->reset();
        }

        // A node of an effect type, built through the factory.
        static NodeRunner ofType (mbfx::nodes::EffectType effectType, double sampleRate, int maxBlockSize, float tempo = 120.0f)
        {
            return NodeRunner (mbfx::nodes::createEffectNode (effectType), sampleRate, maxBlockSize, tempo);
        }

        mbfx::nodes::EffectNode& getNode() { return *node; }
        int getMaxBlockSize() const { return maxBlock; }

        // Controls: knobs and buttons by 0-based index.
        void setKnob (int index, float value) { params.knob (index).store (value); }
        void setButton (int index, float value) { params.button (index).store (value); }

        void setKnobs (std::array<float, 4> values)
        {
            for (int k = 0; k < 4; ++k)
                setKnob (k, values[(size_t) k]);
        }

        void setButtons (std::array<float, 4> values)
        {
            for (int k = 0; k < 4; ++k)
                setButton (k, values[(size_t) k]);
        }

        // Lane k (0-based, 0..4): active with the given generator (values are clipped to -1..1
        // as the engine does), or inactive (its samples are zero).
        void setLane (int laneIndex, LaneFunction fn)
        {
            laneFns[(size_t) laneIndex] = std::move (fn);
            laneActive[(size_t) laneIndex] = (bool) laneFns[(size_t) laneIndex];
        }

        void setLaneConstant (int laneIndex, float value)
        {
            setLane (laneIndex, [value] (long long) { return value; });
        }

        void clearLane (int laneIndex) { setLane (laneIndex, {}); }

        // Marks a lane active or inactive without changing its generator (an active lane without
        // generator is all zeros).
        void setLaneActive (int laneIndex, bool active) { laneActive[(size_t) laneIndex] = active; }

        void setTempo (float tempo) { node->setLfoTempo (tempo); }

        // Processes the whole buffer (one or two channels are used as the unit's stereo block;
        // a mono buffer is not allowed) in blocks of blockSize samples (at most the prepared
        // maximum), the last one shorter. beforeBlock, if given, runs before each block with
        // the block's index and first sample (from the start of the run).
        void process (juce::AudioBuffer<float>& buffer, int blockSize = -1,
                      const std::function<void (int blockIndex, long long firstSample)>& beforeBlock = {})
        {
            const int total = buffer.getNumSamples();
            const int size = blockSize > 0 ? juce::jmin (blockSize, maxBlock) : maxBlock;
            int blockIndex = 0;

            for (int start = 0; start < total; start += size, ++blockIndex)
            {
                const int n = juce::jmin (size, total - start);

                if (beforeBlock)
                    beforeBlock (blockIndex, samplesRun);

                processBlock (buffer, start, n);
            }
        }

        // Processes n samples of the buffer from sample start as one block.
        void processBlock (juce::AudioBuffer<float>& buffer, int start, int n)
        {
            jassert (n <= maxBlock && buffer.getNumChannels() >= 2);

            fillLanes (n);

            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2,
                                                (size_t) start, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (block);
            const auto laneBlock = juce::dsp::AudioBlock<float> (lanes).getSubBlock (0, (size_t) n);
            const bool activeFlags[5] = { laneActive[0], laneActive[1], laneActive[2], laneActive[3], laneActive[4] };

            node->process (context, laneBlock, params, activeFlags, n);
            samplesRun += n;
        }

        mbfx::nodes::FxNodeParams params;
        juce::AudioBuffer<float> lanes;
        std::array<bool, 5> laneActive {};

    private:
        void fillLanes (int n)
        {
            for (int k = 0; k < 5; ++k)
            {
                auto* data = lanes.getWritePointer (k);

                if (laneFns[(size_t) k])
                    for (int i = 0; i < n; ++i)
                        data[i] = juce::jlimit (-1.0f, 1.0f, laneFns[(size_t) k](samplesRun + i));
                else
                    juce::FloatVectorOperations::clear (data, n);
            }
        }

        std::unique_ptr<mbfx::nodes::EffectNode> node;
        int maxBlock;
        std::array<LaneFunction, 5> laneFns;
        long long samplesRun = 0;
    };

    //==============================================================================
    // Test signals (Signals.h) under the names the node tests use.
    using signals::silence;
    using signals::impulse;
    using signals::sine;
    using signals::whiteNoise;
    using signals::fullScaleSquare;

    // Cutoff at position p of a minHz..maxHz range, as the nodes map their controls (with the
    // true exponential and logarithm).
    inline double logRange (double p, double minHz, double maxHz)
    {
        return std::exp (std::log (minHz) + (std::log (maxHz) - std::log (minHz)) * p);
    }

    // Gain of a prepared runner at frequency f: a unit sine of `seconds`, amplitude measured
    // over the second half (the first half lets transients die away).
    inline double gainAt (NodeRunner& runner, double f, double fs, double seconds = 0.4, int blockSize = 256)
    {
        const int n = (int) (seconds * fs);
        auto buffer = sine (n, f, fs, 1.0f);
        runner.process (buffer, blockSize);
        return measure::sineAmplitude (buffer, 0, n / 2, n, f, fs);
    }

    //==============================================================================
    // Robustness sweep.

    enum class RobustInput
    {
        silence,
        noise,
        square
    };
    enum class RobustKnobs
    {
        allZero,
        allOne,
        allHalf,
        random,
        sweep,
        buttonsToggled
    };

    struct RobustnessResult
    {
        bool ok = true;
        int casesRun = 0;
        std::string firstFailure;
    };

    inline const char* toString (RobustInput input)
    {
        switch (input)
        {
            case RobustInput::silence: return "silence";
            case RobustInput::noise: return "noise";
            case RobustInput::square: return "full-scale square";
        }
        return "?";
    }

    inline const char* toString (RobustKnobs knobs)
    {
        switch (knobs)
        {
            case RobustKnobs::allZero: return "all 0";
            case RobustKnobs::allOne: return "all 1";
            case RobustKnobs::allHalf: return "all 0.5";
            case RobustKnobs::random: return "random";
            case RobustKnobs::sweep: return "fast sweep";
            case RobustKnobs::buttonsToggled: return "buttons toggled";
        }
        return "?";
    }

    struct RobustCase
    {
        double sampleRate;
        int blockSize;
        RobustInput input;
        RobustKnobs knobs;
        bool lanesActive;
        int seed;
    };

    // Runs one case: about 0.15 s of audio (at least three blocks, at most 24000 samples
    // besides), with blocks that alternate between the full size and a shorter one, as hosts
    // do. Returns an empty string when every sample is finite and within +-bound.
    inline std::string runRobustCase (mbfx::nodes::EffectType effectType, const RobustCase& c, float bound)
    {
        const int numSamples = juce::jmax (3 * c.blockSize,
                                           juce::jmin (24000, (int) (c.sampleRate * 0.15)));

        juce::AudioBuffer<float> buffer;
        switch (c.input)
        {
            case RobustInput::silence: buffer = silence (numSamples); break;
            case RobustInput::noise: buffer = whiteNoise (numSamples, 1.0f, c.seed); break;
            case RobustInput::square: buffer = fullScaleSquare (numSamples, 97); break;
        }

        auto runner = NodeRunner::ofType (effectType, c.sampleRate, c.blockSize, c.seed % 2 == 0 ? 120.0f : 97.0f);
        juce::Random random (c.seed);

        auto setAll = [&runner] (float knob, float button) {
            runner.setKnobs ({ knob, knob, knob, knob });
            runner.setButtons ({ button, button, button, button });
        };

        switch (c.knobs)
        {
            case RobustKnobs::allZero: setAll (0.0f, 0.0f); break;
            case RobustKnobs::allOne: setAll (1.0f, 1.0f); break;
            case RobustKnobs::allHalf: setAll (0.5f, 0.0f); break;
            case RobustKnobs::buttonsToggled: setAll (0.5f, 0.0f); break;
            case RobustKnobs::sweep: setAll (0.0f, 0.0f); break;
            case RobustKnobs::random:
                for (int k = 0; k < 4; ++k)
                {
                    runner.setKnob (k, random.nextFloat());
                    runner.setButton (k, random.nextBool() ? 1.0f : 0.0f);
                }
                break;
        }

        if (c.lanesActive)
        {
            // Lanes that swing across the whole range within the run, each at its own rate,
            // one of them jumping between the extremes every block.
            const double sr = c.sampleRate;
            for (int k = 0; k < 4; ++k)
            {
                const double hz = 3.0 + 5.0 * k;
                if (k == 3)
                    runner.setLane (k, [] (long long i) { return (i / 37) % 2 == 0 ? 1.0f : -1.0f; });
                else
                    runner.setLane (k, [hz, sr] (long long i) { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sr); });
            }
            runner.setLaneConstant (4, 0.5f);
        }

        const double sweepSeconds = 0.1;
        const int shortBlock = juce::jmax (1, c.blockSize / 3);
        int start = 0;

        for (int blockIndex = 0; start < numSamples; ++blockIndex)
        {
            const int n = juce::jmin (numSamples - start, blockIndex % 3 == 1 ? shortBlock : c.blockSize);

            if (c.knobs == RobustKnobs::sweep)
            {
                // Every knob 0 -> 1 -> 0 each sweepSeconds, the four slightly out of step.
                const double t = start / c.sampleRate;
                for (int k = 0; k < 4; ++k)
                {
                    const double phase = std::fmod (t / sweepSeconds + 0.1 * k, 1.0);
                    runner.setKnob (k, (float) (1.0 - std::abs (2.0 * phase - 1.0)));
                }
            }
            else if (c.knobs == RobustKnobs::buttonsToggled)
            {
                for (int k = 0; k < 4; ++k)
                    runner.setButton (k, ((blockIndex + k) / (k + 1)) % 2 == 0 ? 1.0f : 0.0f);
            }

            // A host tempo change halfway through.
            if (start < numSamples / 2 && start + n >= numSamples / 2)
                runner.setTempo (c.seed % 3 == 0 ? 300.0f : 30.0f);

            runner.processBlock (buffer, start, n);

            for (int ch = 0; ch < 2; ++ch)
            {
                const float* data = buffer.getReadPointer (ch, start);
                for (int i = 0; i < n; ++i)
                {
                    const float x = data[i];
                    if (! std::isfinite (x) || std::abs (x) > bound)
                    {
                        std::ostringstream s;
                        s << "type " << mbfx::nodes::numberOf (effectType) << ", " << c.sampleRate << " Hz, block " << c.blockSize
                          << ", input " << toString (c.input) << ", knobs " << toString (c.knobs)
                          << ", lanes " << (c.lanesActive ? "active" : "off")
                          << ": channel " << ch << " sample " << (start + i) << " = " << x;
                        return s.str();
                    }
                }
            }

            start += n;
        }

        return {};
    }

    // Every sample rate with every block size, each with noise at all-0 and all-1 controls, plus
    // two further cases per pair that walk through every input x control combination. Lanes are
    // active in every other case.
    inline std::vector<RobustCase> robustnessCases()
    {
        const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
        const int sizes[] = { 1, 17, 64, 512, 4096 };
        const RobustInput inputs[] = { RobustInput::silence, RobustInput::noise, RobustInput::square };
        const RobustKnobs knobSets[] = { RobustKnobs::allZero, RobustKnobs::allOne, RobustKnobs::allHalf,
                                         RobustKnobs::random, RobustKnobs::sweep, RobustKnobs::buttonsToggled };

        std::vector<RobustCase> cases;
        int seed = 1;
        int combo = 0;

        for (double rate : rates)
        {
            for (int size : sizes)
            {
                cases.push_back ({ rate, size, RobustInput::noise, RobustKnobs::allZero, seed % 2 == 0, seed });
                ++seed;
                cases.push_back ({ rate, size, RobustInput::noise, RobustKnobs::allOne, seed % 2 == 0, seed });
                ++seed;

                for (int extra = 0; extra < 2; ++extra, ++combo)
                {
                    const auto input = inputs[combo % 3];
                    const auto knobs = knobSets[(combo / 3) % 6];
                    cases.push_back ({ rate, size, input, knobs, seed % 2 == 0, seed });
                    ++seed;
                }
            }
        }

        return cases;
    }

    // Runs the whole sweep for one effect type; stops at the first failing case.
    inline RobustnessResult runRobustness (mbfx::nodes::EffectType effectType, float bound = 64.0f)
    {
        RobustnessResult result;

        for (const auto& c : robustnessCases())
        {
            ++result.casesRun;
            auto failure = runRobustCase (effectType, c, bound);
            if (! failure.empty())
            {
                result.ok = false;
                result.firstFailure = failure;
                break;
            }
        }

        return result;
    }
}
