#pragma once

namespace mbfx::dsp
{

// Tempo-synced note lengths and rates. x is a knob position 0..1; indices outside the tables
// (and a tempo that is not above 0) give 0.

// Note length in seconds: x = 0 gives a 1/128 note, x = 1 a whole note (22 steps, with dotted
// and triplet values).
float tempoSyncSeconds (float x, float bpm) noexcept;

// Rate in Hz: x = 0 gives one cycle per 16 whole notes, x = 1 one per 1/64 note (27 steps).
float tempoSyncRateHz (float x, float bpm) noexcept;

// Counts of the two tables (index 0 .. count - 1).
constexpr int tempoSyncSecondsCount = 22;
constexpr int tempoSyncRateCount = 27;

// The names the editor shows for the entries (index as in the tables above).
const char* tempoSyncSecondsName (int index) noexcept;
const char* tempoSyncRateName (int index) noexcept;

} // namespace mbfx::dsp
