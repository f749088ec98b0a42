/*
 * Supplies do-nothing defaults for both process forms, parameter changes and phase sync, so each
 * engine overrides only what it uses; setTempo just stores the tempo.
 */
#include "engine/modulation/ModulationEngine.h"
#include "dsp/TempoSync.h"

namespace mbfx::engine::mod
{

ModulationEngine::ModulationEngine()
{
    // Replaces the fixed seed 1 from the member's declaration, so separate engines start from
    // differing random sequences.
    random.setSeedRandomly();
}

ModulationEngine::~ModulationEngine()
{
    stopTimer();
}

void ModulationEngine::process (juce::dsp::AudioBlock<float>&, juce::dsp::AudioBlock<float>&,
                                juce::dsp::AudioBlock<float>&, float, bool, int) {}

void ModulationEngine::process (juce::dsp::AudioBlock<float>&, float, bool, int) {}

void ModulationEngine::ownParameterChanged (const juce::String&, float) {}

void ModulationEngine::setTempo (float newBpm) { bpm = newBpm; }

void ModulationEngine::syncPhase (float) {}

float ModulationEngine::getTempoSyncRate (float value, float tempoBpm)
{
    return dsp::tempoSyncRateHz (value, tempoBpm);
}

} // namespace mbfx::engine::mod
