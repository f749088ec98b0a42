#pragma once

#include "engine/UnhostedProcessor.h"

// Base of the engine objects: a processor interface that is never registered with a host; it
// provides the play-head slot, the prepared spec and the current tempo.
class VoAudioProcBase : public UnhostedProcessor
{
public:
    VoAudioProcBase() = default;

    virtual void prepare (const juce::dsp::ProcessSpec&) {}
    virtual void parameterChanged (const juce::String&, float) {}
    virtual void setTempo (float bpm) { tempo = bpm; }

protected:
    double tempo = 10.0;
};
