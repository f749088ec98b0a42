#pragma once

#include "engine/ChangeCounter.h"

#include <cstdint>
#include <limits>

#include "engine/modulation/ModulationEngine.h"
#include "core/ParameterIds.h"
#include "dsp/PhaseClock.h"
#include "dsp/SlewFollower.h"
#include "engine/modulation/LfoShapes.h"
#include <atomic>

namespace mbfx::engine::mod
{

// The parameters of one LFO as the audio thread reads them; written by
// LfoEngine::parameterChanged from (ID, plain value) pairs.
struct LfoParams
{
    // Positions of the fields in the ID list.
    using Field = core::ParameterIds::LfoControl;

    std::atomic<int> wave { 0 };
    std::atomic<float> rate { 0.5f };
    std::atomic<bool> sync { false };
    std::atomic<float> phase { 0.0f };
    std::atomic<bool> invert { false };
    std::atomic<float> offset { 0.0f }; // -1..1
    std::atomic<float> jitter { 0.0f };
    std::atomic<bool> square { false };
    std::atomic<bool> saturate { false };
    std::atomic<float> width { 0.0f };
    std::atomic<float> smooth { 0.0f };
    std::atomic<bool> rateChanged { true };
    // Bumped after every change of a field; whoever writes the fields directly bumps it too.
    engine::ChangeCounter changes;
    juce::StringArray ids;
};

// Band-limited random drift added to the LFO output: a slow phase clock picks a new random
// target at every wrap and the output glides linearly between the last two targets.
struct LfoJitterSource
{
    LfoJitterSource();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void setAmount (float amount);
    // Adds this block's noise to `scratch` and scales the sum by the gain.
    void process (float* scratch, int numSamples);

    dsp::PhaseClock clock;
    juce::AudioBuffer<float> phaseBlock;
    float previousPhase = 0.0f;
    float oldValue = 0.0f;
    float newValue = 0.0f;
    juce::Random random { 1 };
    float gain = 0.0f;
};

// Renders one LFO, unipolar 0..1, into a modulation channel once per block.
class LfoEngine : public ModulationEngine
{
public:
    static constexpr int numTableWaves = 7;
    static constexpr int randomWave = 7;
    static constexpr int tablePoints = 128;
    static constexpr int shapeTypeOfWave[numTableWaves] { 0, 2, 5, 6, 7, 12, 15 };

    LfoEngine (LfoParams& params, int index);
    ~LfoEngine() override;

    void initialise() override;
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;

    using ModulationEngine::process;
    void process (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying, int numSamples) override;

    // process for a block whose output nobody reads. When the output carries no state of its
    // own (no jitter, smoothing or random steps) and the rate stands, only the clock moves on,
    // to the phase process would leave, and `out` keeps what it held; otherwise the block is
    // rendered. Returns whether it was.
    bool processUnread (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying, int numSamples)
    {
        // Settled: no control has changed since the last full pass and no host sync is due, so
        // the steps of that pass would only move the clock on, with the rate already set.
        const std::uint32_t changes = params->changes.get();
        if (unreadSettledAt[isPlaying ? 1 : 0] == changes)
        {
            const int n = juce::jmin (numSamples, (int) out.getNumSamples(), clockBlock.getNumSamples());
            if (n > 0 && out.getNumChannels() != 0)
                clock.advanceByStep (n, unreadStep);
            return false;
        }
        return processUnreadInFull (out, ppqPosition, isPlaying, numSamples, changes);
    }

    void setTempo (float newBpm) override;
    void syncPhase (float ppqPosition) override;
    void ownParameterChanged (const juce::String& parameterID, float value) override;

    // Writes a plain parameter value into the field its ID names; other IDs change nothing.
    static void parameterChanged (LfoParams& block, const juce::String& parameterID, float value);
    static void parameterChanged (LfoParams& block, LfoParams::Field field, float value);
    static void buildParameterIds (LfoParams& block, int index);

    void recomputeRate();

    const dsp::PhaseClock& getClock() const { return clock; }
    float getHeldRandomValue() const { return heldRandomValue; }

private:
    // recomputeRate with the sync switch already read.
    void recomputeRate (bool syncToHost);
    void renderRandomSteps (float* out, int n);
    // processUnread past the settled shortcut; `changes` is the count that block loaded.
    bool processUnreadInFull (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying, int numSamples,
                              std::uint32_t changes);
    void unsettle() noexcept { unreadSettledAt[0] = unreadSettledAt[1] = notSettled; }
    // Marks the state settled at the given change count, for a rate that stands at rateHz.
    void settle (std::uint32_t changes) noexcept;

    const int index;
    juce::dsp::LookupTableTransform<float> shapeTables[numTableWaves];
    float heldRandomValue = 0.0f;
    float previousPhase = 1.0f;
    dsp::PhaseClock clock;
    juce::AudioBuffer<float> clockBlock;
    juce::AudioBuffer<float> jitterScratch;
    LfoJitterSource jitterSource;
    dsp::SlewFollower smoother;
    juce::dsp::WaveShaper<float, float (*) (float)> saturationShaper { &juce::dsp::FastMathApproximations::tanh<float> };
    LfoParams* params;

    // The inputs of the last rate computation, so the logarithms and exponential run only when
    // one of them changed.
    bool rateSync = false;
    // processUnread's last full pass left nothing that the next unread block would redo but the
    // clock's advance, as long as the change count stays where that pass loaded it and there is
    // no new tempo: the count per transport state (stopped, playing), or notSettled, which no
    // count equals. Playing with host sync is never settled, as each block syncs the phase.
    // unreadStep is the standing rate's step, taken when the state settled.
    static constexpr std::uint64_t notSettled = std::uint64_t (1) << 32;
    std::uint64_t unreadSettledAt[2] { notSettled, notSettled };
    float unreadStep = 0.0f;
    float rateValue = std::numeric_limits<float>::quiet_NaN(), rateBpm = 0.0f, rateHz = 0.0f;
};

} // namespace mbfx::engine::mod
