#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::gui
{
// Value texts of the effect-unit, LFO and envelope knobs, from the knob value v (0..1). The
// mix of single and double precision is deliberate: it decides which truncated digit shows
// ("0.447 Hz", "173.2 ms"). Numbers are written by juce::String (double), six significant
// digits at most and no trailing zeros.

// Synced: syncRateText (v). Free: 0.01 Hz .. 20 Hz exponentially, truncated to 0.001 Hz.
juce::String rateText (double v, bool synced);

// One of the 27 rate note lengths, "16/1" at 0 to "1/64" at 1; empty outside.
juce::String syncRateText (double v);

// Synced: delaySyncText (v). Free: dsp::mapLogRange (v, 0.03, 1) seconds, truncated to 0.1 ms.
juce::String delayTimeText (double v, bool synced);

// One of the 22 delay note lengths, "1/128" at 0 to "1/1" at 1; empty outside.
juce::String delaySyncText (double v);

// One of the ten vowels "A" .. "u"; below 0 "A", above 1 "u".
juce::String vowelText (double v);
}
