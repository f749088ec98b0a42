#pragma once

#include "fxnodes/dynamics/DynamicsNodeBase.h"

namespace mbfx::nodes::dynamics
{

// Compressor (effect type 19): a feed-forward peak compressor with a hard knee. It detects the
// level of |L + R|, derives one gain for both channels and then applies the make-up gain.
// Threshold -60..+6 dB, ratio 4 or 16, attack 0.3..100 ms, release 8..1000 ms, make-up 0..+12 dB.
class Compressor : public DynamicsNodeBase
{
public:
    // The toggle by name (button1); the knobs are the shared ones of DynamicsNodeBase.
    struct Toggle
    {
        enum : int
        {
            ratio
        };
    };

    Compressor();
    ~Compressor() override;

    void reset() override;

    // The ratio from toggle 1, then the shared set-up of the knobs.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Derived values, for inspection.
    float getThreshold() const noexcept { return threshold; }
    float getRatio() const noexcept { return ratio; }
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getDetectorCoefficient() const noexcept { return detectorCoefficient; }
    float getEnvelope() const noexcept { return envelope; }
    float getGain() const noexcept { return gain; }

private:
    // The ratio from button 1, then the shared update of the knobs.
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;

    // Detector envelope and gain computer.
    void applyGain (const float* levels, float* left, float* right, int numSamples) noexcept override;

    void setThresholdFromPosition (float v) noexcept override;
    void setRatio (bool high) noexcept;
    void setAttackFromPosition (float v) noexcept override;
    void setReleaseFromPosition (float v) noexcept override;

    float threshold = 1.0f;           // T, linear amplitude on |L + R|
    float ratio = 4.0f;               // R
    float exponent = -0.75f;          // k = 1/R - 1
    float thresholdFactor = 1.0f;     // F = T^(1 - 1/R)
    float attackCoefficient = 0.0f;   // ca
    float releaseCoefficient = 0.0f;  // cr
    float detectorCoefficient = 0.0f; // cd

    float envelope = 0.0f; // env
    float gain = 1.0f;     // g

    JUCE_DECLARE_NON_COPYABLE (Compressor)
};

} // namespace mbfx::nodes::dynamics
