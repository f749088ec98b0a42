#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/PhaseClock.h"

namespace mbfx::nodes::modulation
{

// What the nodes driven by a phase clock share (chorus, flanger, phaser, tremolo/pan): the
// clock, which follows the host tempo, and the two-channel modulation block rendered from it
// each block. The block frame takes only blocks of two channels.
class LfoNodeBase : public EffectNode
{
public:
    ~LfoNodeBase() override;

    // The node's tempo, and the clock's (held to at least 10 bpm).
    void setLfoTempo (float newBpm) noexcept override;

    // For inspection.
    const dsp::PhaseClock& getClock() const noexcept { return clock; }

protected:
    LfoNodeBase (float inputScale, float outputScale) noexcept;

    // From the node's prepare, once its spec is stored: the clock prepared with it (phase 0,
    // rate at rest) and the modulation block sized for its blocks.
    void prepareClock();

    // The clock's rate from a position on a logarithmic scale over minHz..maxHz
    // (mapLogRangePrecise, magnitude taken), set at once.
    void setClockRateFromPosition (float v, float minHz, float maxHz) noexcept;

    // The modulation signal: the clock's next numSamples phases in the modulation block's two
    // channels, each mapped through the curve table.
    void renderModulation (const juce::dsp::LookupTableTransform<float>& curve, int numSamples) noexcept;

    // Only the clock's next numSamples phases into the modulation block, for a node that maps
    // the few phases it reads itself (as renderModulation would map them).
    void renderPhases (int numSamples) noexcept;

    // Both modulation channels scaled per sample by one step of the depth smoother.
    void scaleModulation (juce::SmoothedValue<float>& depth, int numSamples) noexcept;

    const float* modulationChannel (int c) const noexcept { return modulation.getReadPointer (c); }

    dsp::PhaseClock clock;

private:
    juce::AudioBuffer<float> modulation;
};

} // namespace mbfx::nodes::modulation
