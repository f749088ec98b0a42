/*
 * Gates the block with a four-state machine driven by the per-sample |L + R| levels from
 * DynamicsNodeBase. The position setters turn the knobs into a linear threshold, per-sample attack
 * and release steps, and a hold length. applyGain copies the state into locals, runs the machine
 * sample by sample and writes level, hold counter and state back, so a ramp or a hold carries
 * across block boundaries. The fade-in smoother is handed to the block frame.
 */
#include "fxnodes/dynamics/Gate.h"

#include "dsp/Decibels.h"
#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::dynamics
{

namespace
{
    // Gate level per sample for a linear ramp over `seconds`.
    float stepPerSample (float seconds, double sampleRate) noexcept
    {
        // For example, 10 ms at 48 kHz gives 1/480 ≈ 0.00208 per sample, so a full ramp takes 480
        // samples.
        return (float) (1.0 / ((double) seconds * sampleRate));
    }
}

Gate::Gate()
    : DynamicsNodeBase (0.0f, { 0.0f, 1.0f, 0.0f, 1.0f })
{
    frame.fadeIn = &fadeIn;

    setThresholdFromPosition (thresholdSmoother.getTargetValue());
    setAttackFromPosition (attackSmoother.getTargetValue());
    setReleaseFromPosition (releaseSmoother.getTargetValue());
}

Gate::~Gate() = default;

void Gate::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    DynamicsNodeBase::prepare (newSpec);
    // This runs after the shared prepare, so spec.sampleRate is the new rate. The shared prepare's
    // reset() has already closed the gate.
    restartFadeIn (fadeIn, spec.sampleRate);
}

void Gate::reset()
{
    level = 0.0f;
    holdCounter = 0;
    state = Closed;
}

void Gate::setThresholdFromPosition (float v) noexcept
{
    // -60 dB at 0, -23.07 dB at 0.5, 0 dB at 1.
    threshold = dsp::gainFromDecibels (60.0f * std::pow (v, 0.7f) - 60.0f);
}

void Gate::setAttackFromPosition (float v) noexcept
{
    const float attackMs = 0.5f + 499.5f * dsp::expCurve01 (v);
    attackStep = stepPerSample (attackMs * 0.001f, spec.sampleRate);
}

void Gate::setReleaseFromPosition (float v) noexcept
{
    const float releaseMs = 15.0f + 1485.0f * dsp::expCurve01 (v);
    const double releaseSamples = (double) (releaseMs * 0.001f) * spec.sampleRate;
    releaseStep = (float) (1.0 / releaseSamples);
    // The hold lasts as long as the release ramp. For example, 15 ms at 48 kHz gives 720 samples
    // of hold and a release step of 1/720.
    holdLength = juce::roundToInt (releaseSamples);
}

void Gate::applyGain (const float* levels, float* left, float* right, int numSamples) noexcept
{
    const float t0 = threshold, sa = attackStep, sr = releaseStep;
    const int hold = holdLength;
    float l = level;
    int counter = holdCounter;
    int s = state;

    // When the level passes 1, the gate clamps it, switches to Open and reloads the hold, so every
    // opening starts a full hold.
    auto attack = [&]() -> float {
        l += sa;
        if (l > 1.0f)
        {
            l = 1.0f;
            s = Open;
            counter = hold;
            return 1.0f;
        }
        return l;
    };

    auto release = [&]() -> float {
        l -= sr;
        if (l < 0.0f)
        {
            l = 0.0f;
            s = Closed;
            return 0.0f;
        }
        return l;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // A level exactly at the threshold counts as above.
        const bool above = levels[i] >= t0;
        float g;

        switch (s)
        {
            case Closed:
                if (above)
                {
                    s = Opening;
                    // The first Opening sample already takes one step instead of staying at 0.
                    g = attack();
                }
                else
                {
                    g = 0.0f;
                }
                break;

            case Opening:
                // Opening never looks at the detector, so once it starts it always ramps to fully
                // open before any hold or close.
                g = attack();
                break;

            case Open:
                if (above)
                {
                    // Every sample above the threshold reloads the full hold.
                    counter = hold;
                    g = 1.0f;
                }
                else if (counter > 0)
                {
                    --counter;
                    g = 1.0f;
                }
                else
                {
                    // Closing begins on the sample after the counter reaches 0, and that sample
                    // already takes a release step.
                    s = Closing;
                    g = release();
                }
                break;

            case Closing:
            // Any unknown state value is handled like Closing.
            default:
                if (above)
                {
                    // The gate reopens from its current level, so the gain does not jump.
                    s = Opening;
                    g = attack();
                }
                else
                {
                    g = release();
                }
                break;
        }

        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    // Flushing the level to zero happens only at the end of the block, then all state is stored.
    dsp::flushStateToZero (l);
    level = l;
    holdCounter = counter;
    state = s;
}

} // namespace mbfx::nodes::dynamics
