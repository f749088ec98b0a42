#pragma once

#include <juce_dsp/juce_dsp.h>

#include "fxnodes/reverb/PlateRecords.h"
#include "dsp/OnePoleTpt.h"

namespace mbfx::nodes::reverb
{

// The plate reverb's figure-of-eight tank: two cross-coupled branches, each a modulated
// allpass, a delay line, a damping low-pass, the decay gain, a decay allpass and a second delay
// line. Its lengths are fixed sample counts at every sample rate. Turns the diffused (equal)
// channels into the stereo reverb from taps on the four lines.
class PlateTank
{
public:
    PlateTank();
    virtual ~PlateTank();

    // Every sample through step(), for the tests (EffectNode::referencePath).
    bool referencePath = false;

    virtual void prepare (const juce::dsp::ProcessSpec& spec);
    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context);
    virtual void reset();

    // Decay knob 0..1 -> loop gain sqrt (v) x 0.8995 + 0.1 (0.1 .. 0.9995).
    void setDecay (float knob);

    // HiDamp knob 0..1 -> damping position (8^(1 - v) - 1) / 7 (1 at 0, 0 at 1).
    void setDamping (float knob);

    static constexpr int modAllpassSamplesA = 683, modAllpassSamplesB = 929;
    static constexpr float modAllpassCoefficient = 0.7f;
    static constexpr int decayAllpassSamplesA = 1801, decayAllpassSamplesB = 2657;
    static constexpr float decayAllpassCoefficient = 0.51f;
    static constexpr int lineSamplesA = 4451, lineSamplesB = 4217, lineSamplesC = 3719, lineSamplesD = 3163;
    static constexpr float outputTapGain = 0.6f;
    static constexpr float decayRampSeconds = 0.0007f;
    static constexpr float dampingRampSeconds = 0.0004f;
    static constexpr float dampingMinHz = 200.0f;
    static constexpr float dampingMaxHz = 15000.0f;

    float getDecayTarget() const noexcept { return decay.getTargetValue(); }
    float getDampingCutoff() const noexcept { return damping.cutoff; }
    float getDampingCoefficient() const noexcept { return damping.G; }
    float getFeedbackC() const noexcept { return feedbackC; }
    float getFeedbackD() const noexcept { return feedbackD; }

private:
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    PlateModAllpass modAllpassA, modAllpassB;
    PlateTapLine lineA, lineB, lineC, lineD;
    dsp::OnePoleTpt damping; // one coefficient; state[0] for branch A, state[1] for branch B
    PlateAllpass decayAllpassA, decayAllpassB;

    float feedbackC = 0.0f, feedbackD = 0.0f;

    juce::SmoothedValue<float> decay { 0.79427f };
    juce::SmoothedValue<float> dampingPosition { 0.5f };

    void allocateLines();

    // One sample through the whole tank at decay gain g, stage after stage: the reference the
    // stretch-wise passes of process() are held to.
    void step (float& left, float& right, float g) noexcept;

    void flushStates() noexcept;

    JUCE_DECLARE_NON_COPYABLE (PlateTank)
};

} // namespace mbfx::nodes::reverb
