#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/FractionalDelayLine.h"
#include "dsp/OnePoleTpt.h"
#include "dsp/SlewFollower.h"

namespace mbfx::nodes::filter
{

// Effect type 9 ("Comb"): a resonant feedback comb whose loop runs through two short delay
// lines per channel: line 1 (Delay1) sets the comb spacing; its output, scaled by the feedback
// gain and band-limited by a 150 Hz high-pass and a 12 kHz low-pass, passes line 2 (Delay2)
// as a Schroeder allpass with coefficient Tone, and the allpass output returns to line 1 with
// the input. XFB crosses the loops between the channels and detunes the right channel.
// Knobs: Delay1, Delay2, FB, Tone; button3: XFB.
class CombFilter : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            delay1,
            delay2,
            feedback,
            tone
        };
    };
    struct Toggle
    {
        enum : int
        {
            crossFeedback = 2
        };
    };

    CombFilter();
    ~CombFilter() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;

    // Delay1, Delay2, FB and Tone from knobs 1..4 and XFB from toggle 3, all at once: the delay
    // followers and the FB and Tone smoothers jump to their values.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    // Delay time in seconds of a follower value 0..1: 10 to 25 ms.
    static float delaySecondsFor (float control) noexcept { return 0.01f + 0.015f * control; }

    // Loop gain of an FB value 0..1: 0.5 .. 0.95.
    static float feedbackGainFor (float fb) noexcept { return 0.5f + 0.45f * std::sqrt (fb); }

    static constexpr float delayControlLow = 0.001f;
    static constexpr float delayControlHigh = 0.999999f;
    static constexpr float followerSeconds = 0.35f;
    static constexpr float fbLaneLow = 0.001f;
    static constexpr float fbLaneHigh = 0.9999f;
    static constexpr float toneLow = 0.1f;
    static constexpr float toneHigh = 0.9f;
    static constexpr float smootherSeconds = 0.0004f;
    static constexpr float lineSeconds = 0.1f;
    static constexpr int controlInterval = 32; // samples between delay-time refreshes
    static constexpr float loopHighpassHz = 150.0f;
    static constexpr float loopLowpassHz = 12000.0f;
    static constexpr float crossRightLine1 = 1.1f;
    static constexpr float crossRightLine2 = 0.9f;
    static constexpr float inputShare = 0.3f;

    dsp::FractionalDelayLine line1, line2;
    float t1 = 0.01f, t2 = 0.01f;
    float nextLine1[2] = { 0.0f, 0.0f }; // loop state: values written at the next sample
    float nextLine2[2] = { 0.0f, 0.0f };
    bool crossFeedback = false;
    juce::SmoothedValue<float> fb;
    juce::SmoothedValue<float> tone;

    // The two delay controls per sample (knob plus lane, clipped) and their glide.
    juce::AudioBuffer<float> delayControls;
    dsp::SlewFollower delayFollower;

    // Band limits of the loop (fixed cutoffs, set every block).
    dsp::OnePoleTpt loopHighpass, loopLowpass;

private:
    JUCE_DECLARE_NON_COPYABLE (CombFilter)
};

} // namespace mbfx::nodes::filter
