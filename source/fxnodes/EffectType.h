#pragma once

namespace mbfx::nodes
{

// The effect types, numbered as a unit's "fxtype" parameter holds them and as the type menu
// lists them (menu item = number + 1).
enum class EffectType : int
{
    passThrough,
    simpleDelay,
    pingPongDelay,
    reverseDelay,
    multiTapDelay,
    haasDelay,
    stateVariableFilter,
    highLowPass,
    formantFilter,
    combFilter,
    chorus,
    flanger,
    phaser,
    tremoloPan,
    pitchShifter,
    frequencyShifter,
    loFi,
    overdrive,
    clipper,
    compressor,
    gate,
    envelopeShaper,
    plateReverb
};

constexpr int numEffectTypes = 23;

// The type of an "fxtype" number. A number outside 0..22 stays as it is; the factory builds
// the pass-through node for it.
constexpr EffectType effectTypeOf (int number) noexcept { return static_cast<EffectType> (number); }

constexpr int numberOf (EffectType type) noexcept { return static_cast<int> (type); }

static_assert (numberOf (EffectType::plateReverb) == numEffectTypes - 1);

} // namespace mbfx::nodes
