#pragma once

#include <juce_dsp/juce_dsp.h>
#include <vector>

#include "fxnodes/reverb/PlateRecords.h"
#include "dsp/OnePoleTpt.h"

namespace mbfx::nodes::reverb
{

// Input stage of the plate reverb: mono sum, pre-delay, band-limiting low-pass and four
// diffusing allpasses; the result goes to both channels.
class PlateDiffuser
{
public:
    PlateDiffuser();
    virtual ~PlateDiffuser();

    // Every sample through the one-sample steps, for the tests (EffectNode::referencePath).
    bool referencePath = false;

    virtual void prepare (const juce::dsp::ProcessSpec& spec);
    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context);
    virtual void reset();

    // The Pre knob (0..1); its target is set by the node.
    juce::SmoothedValue<float> preDelaySmoother { 0.0f };

    static constexpr float bandwidthHz = 9000.0f;
    static constexpr float maxPreDelaySeconds = 0.25f;
    static constexpr float preDelayRampSeconds = 0.0005f;

    // Lengths in samples of the allpasses in chain order (allpass 4, 3, 2, 1).
    static constexpr int allpassSamples[4] = { 139, 107, 379, 277 };
    static constexpr float allpassCoefficients[4] = { 0.75f, 0.75f, 0.625f, 0.625f };

    int getPreDelayLength() const noexcept { return preDelayLength; }
    int getAllpassLength (int chainIndex) const noexcept { return allpasses[chainIndex].length; }

private:
    float sampleRate = 44100.0f;
    dsp::OnePoleTpt bandwidth;
    PlateAllpass allpasses[4]; // chain order: allpass 4, 3, 2, 1

    std::vector<float> preDelayLine;
    int preDelayWritePos = 0;
    float preDelaySeconds = 0.0f;
    int preDelayLength = 0;
    bool preDelayChanged = true;

    void lowpassAndAllpasses (float* mono, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE (PlateDiffuser)
};

} // namespace mbfx::nodes::reverb
