#include "engine/modulation/ModulationEngine.h"
#include "dsp/TempoSync.h"

VoMod2_EngineBase::VoMod2_EngineBase()
{
    random.setSeedRandomly();
}

VoMod2_EngineBase::~VoMod2_EngineBase()
{
    stopTimer();
}

void VoMod2_EngineBase::process (juce::dsp::AudioBlock<float>&, juce::dsp::AudioBlock<float>&,
                                 juce::dsp::AudioBlock<float>&, float, bool, int) {}

void VoMod2_EngineBase::process (juce::dsp::AudioBlock<float>&, float, bool, int) {}

void VoMod2_EngineBase::ownParameterChanged (const juce::String&, float) {}

void VoMod2_EngineBase::setTempo (float newBpm) { bpm = newBpm; }

void VoMod2_EngineBase::syncPhase (float) {}

float VoMod2_EngineBase::getTempoSyncRate (float value, float tempoBpm)
{
    return tempoSyncRateHz (value, tempoBpm);
}
