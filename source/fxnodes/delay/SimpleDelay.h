#pragma once

#include "fxnodes/delay/FeedbackDelayBase.h"

namespace mbfx::nodes::delay
{

// Effect type 1: a stereo delay whose right channel runs at 0.7..1.3 times the left time, with
// tempo sync, cross-feedback, a saturating feedback path and a tone filter in the loop. The
// output is the delayed signal alone.
class SimpleDelay : public FeedbackDelayBase
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            time,
            offset,
            feedback,
            cutoff
        };
    };
    struct Toggle
    {
        enum : int
        {
            sync,
            crossFeedback = 2,
            highpass
        };
    };

    SimpleDelay();
    ~SimpleDelay() override;

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kLaneTimeMax = 0.999999f;

    // Make-up 4, feedback gain up to 1.08.
    static inline const FeedbackDelayBase::LoopSettings kLoop { 4.0f, 1.08f, { 25.0f, 1500.0f, 250.0f, 17000.0f }, false };

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void updateDelayTimes (const FxNodeParams& params) noexcept;
    void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5], int numSamples) noexcept override;
};

} // namespace mbfx::nodes::delay
