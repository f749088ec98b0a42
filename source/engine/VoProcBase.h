#pragma once

#include <juce_dsp/juce_dsp.h>

// Base of the engine's block processors (band engines, effect units): prepare / process / reset.
class VoProcBase : public juce::dsp::ProcessorBase
{
public:
    VoProcBase() = default;
    ~VoProcBase() override = default;
};
