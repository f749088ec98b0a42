#pragma once

#include "engine/UnhostedProcessor.h"

namespace mbfx::engine
{

// Base of the engine objects: a processor interface that is never registered with a host; it
// provides the play-head slot, the prepared spec and the current tempo.
class EngineProcessor : public UnhostedProcessor
{
public:
    EngineProcessor() = default;

    virtual void prepare (const juce::dsp::ProcessSpec&) {}
    virtual void parameterChanged (const juce::String&, float) {}
    virtual void setTempo (float bpm) { tempo = bpm; }

protected:
    double tempo = 10.0;
};

} // namespace mbfx::engine
