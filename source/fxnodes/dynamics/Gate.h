#pragma once

#include "fxnodes/dynamics/DynamicsNodeBase.h"

namespace mbfx::nodes::dynamics
{

// Gate (effect type 20): detects |L + R|; when it reaches the threshold the gain opens linearly
// over the attack time, stays open for as long as the release time after the level fell below
// it, then closes linearly over the release time. Threshold -60..0 dB, attack 0.5..500 ms,
// release 15..1500 ms, make-up 0..+12 dB. The input fades in over 0.3 s after every prepare.
class Gate : public DynamicsNodeBase
{
public:
    enum State
    {
        Closed = 0,
        Open = 1,
        Opening = 2,
        Closing = 3
    };

    Gate();
    ~Gate() override;

    // The shared prepare, and the input fade-in restarted.
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;

    // Derived values and state, for inspection.
    float getThreshold() const noexcept { return threshold; }
    float getAttackStep() const noexcept { return attackStep; }
    float getReleaseStep() const noexcept { return releaseStep; }
    int getHoldLength() const noexcept { return holdLength; }
    float getLevel() const noexcept { return level; }
    int getState() const noexcept { return state; }

private:
    // The gate's state machine.
    void applyGain (const float* levels, float* left, float* right, int numSamples) noexcept override;

    void setThresholdFromPosition (float v) noexcept override;
    void setAttackFromPosition (float v) noexcept override;
    void setReleaseFromPosition (float v) noexcept override;

    // Scales the input before detection, so that it also lowers the detected level.
    juce::SmoothedValue<float> fadeIn { 0.0f };

    float threshold = 0.001f; // T, linear amplitude on |L + R|
    float attackStep = 0.0f;  // sa, gate level per sample while opening
    float releaseStep = 0.0f; // sr, gate level per sample while closing
    int holdLength = 0;       // H, samples the gate stays open after the level falls

    float level = 0.0f; // L, 0..1
    int holdCounter = 0;
    int state = Closed;

    JUCE_DECLARE_NON_COPYABLE (Gate)
};

} // namespace mbfx::nodes::dynamics
