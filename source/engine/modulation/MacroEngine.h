#pragma once

#include "engine/modulation/ModulationEngine.h"

namespace mbfx::engine::mod
{

// Four smoothed macro values rendered into four channels (sources 7..10). Built with the main
// engine, which never prepares or runs it.
class MacroEngine : public ModulationEngine
{
public:
    static constexpr int numMacros = 4;

    explicit MacroEngine (float* macroValues);
    ~MacroEngine() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    using ModulationEngine::process;
    void process (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying, int numSamples) override;
    void initialise() override;
    void reset() override {}

private:
    static constexpr float kSmoothSeconds = 0.01f;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothers[numMacros];
    float* values;
};

} // namespace mbfx::engine::mod
