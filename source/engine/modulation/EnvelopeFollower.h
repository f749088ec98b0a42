#pragma once

#include "engine/modulation/ModulationEngine.h"
#include "dsp/OnePoleTimeConstant.h"
#include "core/ParameterIds.h"
#include "dsp/OnePoleTpt.h"
#include "dsp/CachedMapping.h"
#include <atomic>
#include <vector>
#include "dsp/lanes/Lanes.h"

namespace mbfx::engine::mod
{

// The envelope follower's parameters as the audio thread reads them (plain values 0..1).
struct EnvelopeFollowerParams
{
    // Positions of the fields in the ID list.
    using Field = core::ParameterIds::EnvelopeControl;
    static constexpr int numFields = core::ParameterIds::numEnvelopeControls;

    // Stores a plain value into the field at list position k and marks the block dirty;
    // positions outside the list change nothing.
    void setField (int k, float value);
    void setField (Field field, float value) { setField ((int) field, value); }

    std::atomic<float> highpass { 0.0f };
    std::atomic<float> lowpass { 0.0f };
    std::atomic<float> attack { 0.0f };
    std::atomic<float> release { 0.0f };
    std::atomic<float> gain { 0.0f };
    std::atomic<bool> invert { false };
    std::atomic<bool> sideChain { false };
    std::atomic<float> amount { 0.0f };
    std::atomic<float> delay { 0.0f };
    std::atomic<float> smoothing { 0.0f };
    std::atomic<bool> dirty { true };
    juce::StringArray ids;
};

// One-pole time constant: coefficient exp (-1 / (time x sample rate)).
class FollowerTimeConstant : public dsp::OnePoleTimeConstant
{
public:
    static constexpr float kDefaultSeconds = 0.0001f;
    static constexpr float kDefaultSampleRate = 44100.0f;

    FollowerTimeConstant();

    void recompute() override;
};

// The attack and release time constants of a level follower.
class AttackReleaseTimes
{
public:
    virtual ~AttackReleaseTimes() = default;

    virtual void setAttackTime (float seconds) { attack.setTime (seconds); }
    virtual float getAttackTime() const { return attack.getTime(); }
    virtual void setReleaseTime (float seconds) { release.setTime (seconds); }
    virtual float getReleaseTime() const { return release.getTime(); }
    virtual void setSampleRate (float sr)
    {
        attack.setSampleRate (sr);
        release.setSampleRate (sr);
    }
    virtual float getSampleRate() const { return attack.getSampleRate(); }

    float getAttackCoefficient() const { return attack.getCoefficient(); }
    float getReleaseCoefficient() const { return release.getCoefficient(); }

private:
    FollowerTimeConstant attack, release;
};

// Delays the rectified signal by a whole number of samples (0..length - 1).
class EnvDelayLine
{
public:
    EnvDelayLine();

    void prepare (float newSampleRate);
    void setDelaySamples (int samples);
    float processSample (float x) noexcept;

    // The writes of numSamples processSample calls, without the reads.
    void write (const float* x, int numSamples) noexcept;

    // The places from the next write on, and how many of them lie before the ring's end: a
    // caller may fill up to that many in place and then call advance, which leaves the line as
    // write would.
    float* nextWrite() noexcept { return ring.data() + writePosition; }
    int spaceBeforeEnd() const noexcept { return length - writePosition; }

    void advance (int numSamples) noexcept
    {
        writePosition += numSamples;
        if (writePosition >= length)
            writePosition = 0;
    }

    float getSampleRate() const { return sampleRate; }
    int getLength() const { return length; }
    int getDelaySamples() const { return delay; }

private:
    float sampleRate = 44100.0f;
    std::vector<float> ring;
    int writePosition = 0;
    int delay = 0;
    int length = 1000;
};

// Turns the level of the main input or the side-chain into a modulation signal in 0..1.
class EnvelopeFollower : public ModulationEngine
{
public:
    // The block the follower listens to is scaled by this in place.
    static constexpr float kListenScale = 0.9f;

    EnvelopeFollower (EnvelopeFollowerParams& params, int index);
    ~EnvelopeFollower() override;

    void initialise() override;
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;

    using ModulationEngine::process;
    void process (juce::dsp::AudioBlock<float>& out, juce::dsp::AudioBlock<float>& main,
                  juce::dsp::AudioBlock<float>& sideChain, float ppqPosition, bool isPlaying, int numSamples) override;

    static void buildParameterIds (EnvelopeFollowerParams& block, int index);

    void updateParameters();

    const AttackReleaseTimes& getFollower() const { return follower; }
    const dsp::OnePoleTpt& getHighpass() const { return highpass; }
    const dsp::OnePoleTpt& getLowpass() const { return lowpass; }
    const EnvDelayLine& getDelayLine() const { return delayLine; }
    float getEnvelope() const { return envelope; }
    bool isListeningToSideChain() const { return sideChain; }

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static constexpr float kRampSeconds = 0.0005f;
    static constexpr int kDelayRampSteps = 4;
    static constexpr float kFixedSmoothing = 0.0198019798845f; // 2 / 101
    static constexpr float kFollowerDrive = 2.25f;
    static constexpr float kClipMax = 0.99999f;
    static constexpr float kMonoSumGain = 0.707f;

    float highpassCutoff (float position) const;
    float lowpassCutoff (float position, float lowest) const;
    void setRampSteps (int steps);
    // Every ramp at its starting value; the four parameter ramps glide over 0.5 ms at the
    // current sample rate (the delay glide keeps its steps).
    void resetRamps();
    static void scaleClipAndWeigh (float* y, int n, float gain, float amount, bool invert) noexcept;
    // One sample's and four samples' steps, shared by the separate passes and the one loop:
    // listening (both channels scaled in place, their weighted sum returned or stored in w) and
    // the last steps (gain, clip to 0..kClipMax, amount, inversion).
    static float listen (float* left, float* right, int i) noexcept;
    using F4 = dsp::lanes::F4;
    static void listen4 (float* left, float* right, float* w, int i, F4 scale, F4 sumGain) noexcept;
    static float lastStep (float y, float gain, float amount, bool invert) noexcept;
    static F4 lastSteps4 (F4 y, F4 gain, F4 amount, F4 clipMax, F4 zero, bool invert) noexcept;
    struct Chain;
    void readControlsAndProcess (float* y, juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sideChainBlock, int n);
    void followBlock (float* y, juce::dsp::AudioBlock<float>& source, int n) noexcept;
    void processSeparately (float* y, juce::dsp::AudioBlock<float>& source, int n) noexcept;
    void lastSteps (float* y, int n) noexcept;
    void updateOneLoopState() noexcept;

    const int index;
    float envelope = 0.0f;
    bool sideChain = false;
    Ramp gainRamp, amountRamp, hpPosition, lpPosition, delayTime;
    dsp::OnePoleTpt highpass, lowpass;
    juce::AudioBuffer<float> workBlock;
    float fixedSmoothingState = 0.0f;
    AttackReleaseTimes follower;
    EnvDelayLine delayLine;
    float postA = 0.0f, postB = 1.0f, postState = 0.0f;
    dsp::CachedMapping delaySecondsOf, attackSecondsOf, releaseSecondsOf, gainOf, postSmoothingOf;
    EnvelopeFollowerParams* params;
    bool parametersRead = false; // since the last prepare
    // Whether the next block reads the controls without a change: until they were read after
    // a prepare, and while the filter cutoffs or the delay glide.
    bool readControls = true;
    // Whether the block may take the one-loop path as far as the follower's own state goes:
    // no delay, gain and amount at rest. Kept by every call that moves one of them.
    bool oneLoopAllowed = true;
    float* sumBlock = nullptr; // workBlock's second channel
    // The one loop's vector operands, read from memory where its registers run short; gain and
    // amount hold the ramps' targets.
    struct alignas (16) OneLoopOperands
    {
        float listenScale[4] = { kListenScale, kListenScale, kListenScale, kListenScale };
        float sumGain[4] = { kMonoSumGain, kMonoSumGain, kMonoSumGain, kMonoSumGain };
        float clipMax[4] = { kClipMax, kClipMax, kClipMax, kClipMax };
        float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        float gain[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float amount[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    } oneLoop;
};

} // namespace mbfx::engine::mod
