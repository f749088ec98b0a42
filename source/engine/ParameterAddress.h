#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

namespace mbfx::engine
{

// Where a parameter ID leads, decoded once: parameter changes are routed by these numbers
// instead of comparing the ID against every list of IDs. The table behind `of` holds every ID
// the engine and the processor act on and is built once per process.
struct ParameterAddress
{
    enum class Kind : std::uint8_t
    {
        none,             // not an ID the engine knows
        bandControl,      // band (0..2 or masterBand), control: ParameterIds::BandControl
        unitControl,      // band, unit, control: ParameterIds::UnitControl
        modAssignment,    // band, unit, control: the assignment index (0..19)
        lfo,              // index, control: ParameterIds::LfoControl
        envelopeFollower, // index, control: ParameterIds::EnvelopeControl
        macro,            // index
        crossover,        // index: the crossover point
        modulationWindow
    };

    Kind kind = Kind::none;
    std::int8_t band = 0; // the master's IDs carry ParameterIds::masterBand, unit 0
    std::int8_t unit = 0;
    std::int8_t index = 0;
    std::int8_t control = 0;

    // Any thread once the table exists: a hash lookup, no allocation or lock. The table is
    // built by the first call, which the engine's and processor's constructors make.
    static ParameterAddress of (const juce::String& parameterID);
};

} // namespace mbfx::engine
