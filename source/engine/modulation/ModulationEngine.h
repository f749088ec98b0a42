#pragma once

#include "engine/UnhostedProcessor.h"

namespace mbfx::engine::mod
{

// Common base of the modulation engines (LFO, envelope follower, macros). The processor base is
// never registered with a host and the high-resolution timer is never started; they only give
// the engines the shape every engine object in the plug-in has.
class ModulationEngine : public UnhostedProcessor,
                         public juce::HighResolutionTimer
{
public:
    ModulationEngine();
    ~ModulationEngine() override;

    virtual void prepare (const juce::dsp::ProcessSpec& newSpec) = 0;

    // Renders into `out` from an audio input (envelope follower).
    virtual void process (juce::dsp::AudioBlock<float>& out, juce::dsp::AudioBlock<float>& main,
                          juce::dsp::AudioBlock<float>& sideChain, float ppqPosition, bool isPlaying, int numSamples);
    // Renders into `out` from the engine's own state (LFO, macros).
    virtual void process (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying, int numSamples);

    virtual void initialise() = 0;
    virtual void ownParameterChanged (const juce::String& parameterID, float value);
    virtual void setTempo (float newBpm);
    virtual void syncPhase (float ppqPosition);
    // Rate in Hz of a tempo-synced note length (value 0..1 over the 27-row note table).
    virtual float getTempoSyncRate (float value, float tempoBpm);

    void hiResTimerCallback() override {}

    const juce::dsp::ProcessSpec& getSpec() const { return spec; }
    float getBpm() const { return bpm; }

protected:
    float bpm = 120.0f;
    juce::Random random { 1 };
    juce::StringArray ownIds;
};

} // namespace mbfx::engine::mod
